/*
 * Stores each job's count of written boards as a decimal number in an ini section, with the job's
 * checksum as the key.
 */
#include "job/KeptJobCount.h"

#include "settings/ConfigFile.h"
#include "settings/ConfigPath.h"

namespace velmora::job {

namespace {
constexpr const char* kSectionCounts = "COUNTS";
}

std::string JobCountPath(const std::string& configDir) {
    return configDir + kJobCountFileName;
}

long long KeptJobCount(const std::string& configDir, const std::string& jobSha256) {
    const std::string text = ReadConfigValue(kSectionCounts, jobSha256, JobCountPath(configDir));
    long long count = 0;
    for (const char c : text) {
        // One character that is no digit makes the whole count 0. The bound is tested before the
        // next digit joins, so count ends near 10^13 at most and cannot overflow.
        if (c < '0' || c > '9' || count > 1'000'000'000'000LL) return 0;
        count = count * 10 + (c - '0');
    }
    return count;
}

bool KeepJobCount(const std::string& configDir, const std::string& jobSha256, long long count) {
    const std::string path = JobCountPath(configDir);
    MakeUserConfigDirFor(path);
    return WriteConfigValue(kSectionCounts, jobSha256, path, std::to_string(count));
}

}  // namespace velmora::job
