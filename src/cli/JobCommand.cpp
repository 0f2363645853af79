#include "cli/JobCommand.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "job/JobFile.h"
#include "logo/HalfBlockArt.h"
#include "platform/Files.h"
#include "platform/HostName.h"
#include "platform/UserName.h"
#include "records/RecordTime.h"
#include "records/Sha256.h"
#include "write/BmpReader.h"
#include "write/ExitStatus.h"
#include "write/LineDefaults.h"
#include "write/LogoBitmap.h"
#include "write/OneLine.h"

namespace velmora {
namespace {

void Fail(const std::string& text) {
    std::fprintf(stderr, "velmora-cli: %s\n", text.c_str());
}

// "user@host", or as much of it as the system tells.
std::string MadeBy() {
    const std::string user = platform::UserName();
    const std::string host = platform::HostName();
    if (user.empty()) return host;
    return host.empty() ? user : user + "@" + host;
}

int NewJob(const CliOptions& options) {
    if (!options.force && platform::PathTaken(options.jobFile)) {
        Fail(options.jobFile + " exists; give --force to replace it");
        return ExitCode(ExitStatus::kOutputNotWritten);
    }
    const std::string& logoPath = *options.logo;
    const platform::SmallFile file = platform::ReadSmallFile(logoPath, kMaxBmpFileBytes);
    if (file.status == platform::SmallFile::Status::kMissing) {
        Fail("the logo file " + platform::AbsolutePath(logoPath) + " does not exist");
        return ExitCode(ExitStatus::kNoLogoFile);
    }
    job::Job made;
    made.logoBmp.assign(file.bytes.begin(), file.bytes.end());
    const LogoFile logo = CheckLogo(ReadBmp(made.logoBmp));
    if (!file.Read() || logo.error != LogoError::kNone) {
        Fail(logoPath + ": " +
             OneLine(LogoErrorText(file.Read() ? logo.error : LogoError::kCannotLoad)));
        return ExitCode(LogoErrorExitStatus(file.Read() ? logo.error : LogoError::kCannotLoad));
    }
    made.logoFrame = LogoFrameOf(logo);
    made.name = *options.jobName;
    made.order = options.order;
    made.customer = options.customer;
    made.note = options.note;
    made.protocol = options.protocol.value_or(kProtocolModbus);
    const LineDefaults defaults = DefaultsOf(made.protocol);
    made.baud = options.baud.value_or(defaults.baud);
    made.address = options.address.value_or(defaults.address);
    made.displaySwitch = options.displaySwitch.value_or(kDisplaySwitchOn);
    made.replyEnd = options.replyEnd.value_or(modbus::ReplyEndRule::Gap);
    made.quantity = options.quantity;
    made.confirm = options.confirm;
    made.madeBy = MadeBy();
    made.madeAt = records::UtcTimestamp(records::UtcNowMs());
    if (const std::string why = job::CheckJobSettings(made); !why.empty()) {
        Fail("job new: " + why);
        return ExitCode(ExitStatus::kUsage);
    }
    const std::string text = job::JobText(made);
    if (const platform::SysError failed = platform::ReplaceFile(options.jobFile, text)) {
        Fail("cannot write " + options.jobFile + ": " + failed.Text());
        return ExitCode(ExitStatus::kOutputNotWritten);
    }
    std::printf("job: %s\ncode: %s\n", options.jobFile.c_str(),
                records::ShortCode(job::JobChecksum(made)).c_str());
    return ExitCode(ExitStatus::kDone);
}

int ShowJob(const CliOptions& options) {
    const job::JobRead read = job::ReadJobFile(options.jobFile);
    if (read.error != job::JobError::kNone) {
        Fail(options.jobFile + ": " + job::JobErrorText(read));
        return ExitCode(read.error == job::JobError::kMissing ? ExitStatus::kNoLogoFile
                                                              : ExitStatus::kUnreadable);
    }
    const job::Job& j = read.job;
    const bool hart = j.protocol == kProtocolHart;
    std::string text;
    const auto line = [&text](const char* label, const std::string& value) {
        text += std::string(label) + value + "\n";
    };
    line("job:       ", OneLine(j.name));
    line("code:      ", records::ShortCode(read.sha256));
    line("sha256:    ", read.sha256);
    line("order:     ", OneLine(j.order));
    line("customer:  ", OneLine(j.customer));
    line("note:      ", OneLine(j.note));
    line("protocol:  ", hart ? "HART" : "MODBUS");
    line("baud:      ", std::to_string(j.baud));
    line("address:   ", std::to_string(j.address));
    line("switch:    ", j.displaySwitch == kDisplaySwitchOn ? "on" : "off");
    if (!hart) line("reply end: ", modbus::NameOf(j.replyEnd));
    line("quantity:  ", j.quantity == 0 ? "no limit" : std::to_string(j.quantity));
    line("confirm:   ", j.confirm ? "the short code, before the first board" : "no");
    line("made:      ", j.madeAt + " by " + OneLine(j.madeBy));
    text += logo::HalfBlockArt(j.logoFrame);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return ExitCode(ExitStatus::kDone);
}

}  // namespace

int RunJobCommand(const CliOptions& options) {
    return options.jobCommand == CliOptions::JobCommand::kNew ? NewJob(options) : ShowJob(options);
}

}  // namespace velmora
