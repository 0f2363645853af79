// Operator mode: a bench locked to one production job. While the lock is on,
// no other job can be opened, the job cannot be closed and no setting can be
// changed; velmora-cli writes that job alone. Only the engineer's password
// takes the lock off.
//
// The password is kept as an Argon2id hash (libsodium's crypto_pwhash_str)
// in a file of its own beside config.ini, readable by its owner alone; the
// clear password is never stored, logged or shown. The threat is a mistake or
// a casual change on the shop floor, not an attacker who holds the password.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::job {

inline constexpr const char* kPasswordFileName = "operator-password";
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 256;
// What a wrong password costs before the answer comes.
inline constexpr int kWrongPasswordWaitMs = 1000;
// velmora-cli's words for a run the lock refuses.
inline constexpr const char* kLockedForOperatorUse = "locked for operator use";

// The checksum of the job the bench is locked to; empty when it is not locked.
std::string LockedJob(const std::string& configPath);
// Locks the bench to the job with this checksum (empty: unlocks it). False
// when config.ini cannot take it.
bool SetLockedJob(const std::string& configPath, const std::string& jobSha256);

// Whether a run of the job with this checksum (empty: a run without a job)
// may go ahead while the bench is locked to lockedSha256 (empty: not locked).
bool LockAllows(const std::string& lockedSha256, const std::string& jobSha256);

enum class PasswordError {
    kNone,
    kUnavailable,  // this build has no libsodium
    kTooShort,     // fewer than kMinPasswordLength characters (or over the maximum)
    kNotSet,       // no password yet: the engineer sets one first
    kWrong,        // not the password (told after kWrongPasswordWaitMs)
    kFile,         // the password file cannot be read or written, or is not a hash
};

struct PasswordResult {
    PasswordError error = PasswordError::kNone;
    std::string detail;  // kFile: the path and the cause
};

// The password file in the settings' directory (ConfigLocation::configDir).
std::string PasswordPath(const std::string& configDir);
bool PasswordIsSet(const std::string& configDir);

// Hashes password and keeps the hash, owner-only, in the password file.
PasswordResult SetEngineerPassword(const std::string& configDir, std::string_view password);
// Whether password is the engineer's. A wrong one costs kWrongPasswordWaitMs
// here, on the caller's thread.
PasswordResult CheckEngineerPassword(const std::string& configDir, std::string_view password);

// Empty when this build can hash passwords; else why not.
std::string PasswordSupportMissing();

}  // namespace velmora::job
