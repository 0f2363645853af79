// A new job file made from a logo BMP and the job's settings: what
// "velmora-cli job new" and the window's 新建作业 both do.
#pragma once

#include <string>

#include "job/JobFile.h"
#include "write/LogoBitmap.h"

namespace velmora::job {

enum class NewJobError {
    kNone,
    kExists,      // the output is there and replacing it was not asked for
    kNoLogo,      // no logo file at that path
    kBadLogo,     // the logo cannot be read or fails the loader's checks (logoError)
    kBadSetting,  // the settings are not a job a write can take (detail)
    kNotWritten,  // the output cannot be written (detail)
};

struct NewJobResult {
    NewJobError error = NewJobError::kNone;
    LogoError logoError = LogoError::kNone;  // kBadLogo
    std::string detail;
    std::string sha256;  // the job's checksum, when made
};

// Makes the job file outPath: draft's name, order fields and settings, the
// logo read from logoPath, who made it (user@host) and when. Replaces an
// existing outPath only when replace is set.
NewJobResult WriteNewJob(Job draft, const std::string& logoPath, const std::string& outPath,
                         bool replace);

}  // namespace velmora::job
