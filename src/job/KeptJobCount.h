// A job's count where this build keeps no record of boards: each job's boards
// written, by checksum, in a file of their own beside config.ini. Kept by the
// program that counts toward the quantity (a run, the window, a gang's
// supervisor); a gang's stations leave it to their supervisor.
#pragma once

#include <string>

namespace velmora::job {

inline constexpr const char* kJobCountFileName = "job-counts.ini";

// The file in the settings' directory (ConfigLocation::configDir).
std::string JobCountPath(const std::string& configDir);

// The boards kept as written for the job with this checksum; 0 when none are.
long long KeptJobCount(const std::string& configDir, const std::string& jobSha256);

// Keeps count as the job's boards written. False when the file cannot take it.
bool KeepJobCount(const std::string& configDir, const std::string& jobSha256, long long count);

}  // namespace velmora::job
