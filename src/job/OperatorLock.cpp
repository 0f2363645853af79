/*
 * Reads and writes the job checksum that locks a bench, and sets and checks the engineer's
 * password. The two halves do not call each other: SetLockedJob asks for no password, so a caller
 * that unlocks has to get kNone from CheckEngineerPassword first. With libsodium the password half
 * hashes and verifies; without it setting and checking answer kUnavailable, while the lock
 * functions stay the same.
 */
#include "job/OperatorLock.h"

#include <cstring>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/ConfigPath.h"

#ifdef VELMORA_HAVE_SODIUM
#include <sodium.h>
#endif

namespace velmora::job {

std::string LockedJob(const std::string& configPath) {
    return ReadConfigValue(kSectionJob, kKeyOperatorLock, configPath);
}

bool SetLockedJob(const std::string& configPath, const std::string& jobSha256) {
    MakeUserConfigDirFor(configPath);
    return WriteConfigValue(kSectionJob, kKeyOperatorLock, configPath, jobSha256);
}

// On a locked bench a run without a job is refused too, since its empty checksum differs from the
// locked one. The comparison is exact, letter case included.
bool LockAllows(const std::string& lockedSha256, const std::string& jobSha256) {
    return lockedSha256.empty() || lockedSha256 == jobSha256;
}

std::string PasswordPath(const std::string& configDir) {
    return configDir + kPasswordFileName;
}

#ifdef VELMORA_HAVE_SODIUM

namespace {

// sodium_init returns 1 when the library was already initialised, so only a negative result is a
// failure. The static keeps the first answer for the life of the process.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Counts bytes, not characters: a character that takes three bytes in UTF-8 counts as three.
bool LengthFits(std::string_view password) {
    return password.size() >= kMinPasswordLength && password.size() <= kMaxPasswordLength;
}

// The stored hash: one line, as crypto_pwhash_str made it.
bool ReadHash(const std::string& path, std::string& hash, PasswordResult& result) {
    const platform::SmallFile file = platform::ReadSmallFile(path, crypto_pwhash_STRBYTES + 2);
    if (file.status == platform::SmallFile::Status::kMissing) {
        result.error = PasswordError::kNotSet;
        return false;
    }
    if (!file.Read()) {
        result = {PasswordError::kFile, path + ": " + file.error.Text()};
        return false;
    }
    // Without a newline find gives npos, and substr then takes the whole file.
    hash = file.bytes.substr(0, file.bytes.find('\n'));
    // crypto_pwhash_STRBYTES includes the terminating zero, so a hash string is at least one
    // character shorter.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        result = {PasswordError::kFile, path + ": not a password hash"};
        return false;
    }
    return true;
}

}  // namespace

std::string PasswordSupportMissing() {
    return SodiumReady() ? std::string() : "libsodium could not be initialised";
}

bool PasswordIsSet(const std::string& configDir) {
    return platform::PathTaken(PasswordPath(configDir));
}

PasswordResult SetEngineerPassword(const std::string& configDir, std::string_view password) {
    if (!SodiumReady()) return {PasswordError::kUnavailable, PasswordSupportMissing()};
    if (!LengthFits(password)) return {PasswordError::kTooShort, {}};
    char hash[crypto_pwhash_STRBYTES];
    // The string made here holds the salt and the cost limits beside the hash, so verifying needs
    // nothing else stored.
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {PasswordError::kFile, "out of memory while hashing the password"};
    const std::string path = PasswordPath(configDir);
    MakeUserConfigDirFor(path);
    const platform::SysError failed =
        platform::ReplaceFile(path, std::string(hash) + "\n", platform::FileAccess::kOwnerOnly);
    sodium_memzero(hash, sizeof hash);
    if (failed) return {PasswordError::kFile, path + ": " + failed.Text()};
    return {};
}

PasswordResult CheckEngineerPassword(const std::string& configDir, std::string_view password) {
    if (!SodiumReady()) return {PasswordError::kUnavailable, PasswordSupportMissing()};
    PasswordResult result;
    std::string hash;
    if (!ReadHash(PasswordPath(configDir), hash, result)) return result;
    // An overlong password counts as wrong without being hashed. The wait below follows only a
    // wrong password; a missing or unreadable hash file has already returned from ReadHash.
    if (password.size() <= kMaxPasswordLength &&
        crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0)
        return {};
    platform::SleepMs(kWrongPasswordWaitMs);
    return {PasswordError::kWrong, {}};
}

#else

std::string PasswordSupportMissing() {
    return "this build has no libsodium to keep the engineer's password";
}

// Looks for the file alone, so a password kept by a build with libsodium still shows as set here.
bool PasswordIsSet(const std::string& configDir) {
    return platform::PathTaken(PasswordPath(configDir));
}

PasswordResult SetEngineerPassword(const std::string&, std::string_view) {
    return {PasswordError::kUnavailable, PasswordSupportMissing()};
}

PasswordResult CheckEngineerPassword(const std::string&, std::string_view) {
    return {PasswordError::kUnavailable, PasswordSupportMissing()};
}

#endif

}  // namespace velmora::job
