/*
 * Builds a job from a draft and a logo BMP and writes it out as a sealed file. WriteNewJob first
 * goes through its refusals: output taken, logo missing, logo bad, settings bad. ReplaceFile is
 * called after all of them have passed, so a refused draft leaves an existing outPath as it was.
 */
#include "job/NewJob.h"

#include "platform/Files.h"
#include "platform/HostName.h"
#include "platform/UserName.h"
#include "records/RecordTime.h"
#include "write/BmpReader.h"

namespace velmora::job {

namespace {

// "user@host", or as much of it as the system tells.
std::string MadeBy() {
    const std::string user = platform::UserName();
    const std::string host = platform::HostName();
    if (user.empty()) return host;
    return host.empty() ? user : user + "@" + host;
}

}  // namespace

NewJobResult WriteNewJob(Job draft, const std::string& logoPath, const std::string& outPath,
                         bool replace) {
    NewJobResult result;
    if (!replace && platform::PathTaken(outPath)) {
        result.error = NewJobError::kExists;
        return result;
    }
    const platform::SmallFile file = platform::ReadSmallFile(logoPath, kMaxBmpFileBytes);
    if (file.status == platform::SmallFile::Status::kMissing) {
        result.error = NewJobError::kNoLogo;
        result.detail = platform::AbsolutePath(logoPath);
        return result;
    }
    draft.logoBmp.assign(file.bytes.begin(), file.bytes.end());
    const LogoFile logo = CheckLogo(ReadBmp(draft.logoBmp));
    // A file that is there but could not be read is reported as kCannotLoad, whatever CheckLogo
    // made of its bytes.
    if (!file.Read() || logo.error != LogoError::kNone) {
        result.error = NewJobError::kBadLogo;
        result.logoError = file.Read() ? logo.error : LogoError::kCannotLoad;
        return result;
    }
    draft.logoFrame = LogoFrameOf(logo);
    // Both stamps replace what the draft held, and the checksum covers them: the same settings
    // made again a millisecond later give another checksum.
    draft.madeBy = MadeBy();
    draft.madeAt = records::UtcTimestamp(records::UtcNowMs());
    if (std::string why = CheckJobSettings(draft); !why.empty()) {
        result.error = NewJobError::kBadSetting;
        result.detail = std::move(why);
        return result;
    }
    if (const platform::SysError failed = platform::ReplaceFile(outPath, JobText(draft))) {
        result.error = NewJobError::kNotWritten;
        result.detail = failed.Text();
        return result;
    }
    // draft has not changed since JobText sealed it, so this is the checksum the file carries.
    result.sha256 = JobChecksum(draft);
    return result;
}

}  // namespace velmora::job
