// Operator mode: the engineer's password kept as an Argon2id hash, owner-only
// and never in the clear; a wrong password refused after its wait; which runs
// the lock lets through. And the count a build without records keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScopedEnv.h"
#include "job/JobQuantity.h"
#include "job/KeptJobCount.h"
#include "job/OperatorLock.h"
#include "write/BoardOutcome.h"
#include "write/WriteControl.h"

namespace velmora::job {
namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OperatorLockTest : public ::testing::Test {
  protected:
    test::TempDir temp;
    std::string dir = temp.Path().string() + "/";
};

TEST_F(OperatorLockTest, ThePasswordIsKeptOnlyAsAnOwnerOnlyArgon2idHash) {
    const std::string password = "Ingenieur-7 密码";
    if (!PasswordSupportMissing().empty()) {
        // A build without libsodium (Windows) refuses operator mode plainly.
        EXPECT_EQ(SetEngineerPassword(dir, password).error, PasswordError::kUnavailable);
        EXPECT_EQ(CheckEngineerPassword(dir, password).error, PasswordError::kUnavailable);
        EXPECT_FALSE(PasswordIsSet(dir));
        return;
    }
    EXPECT_EQ(SetEngineerPassword(dir, "short").error, PasswordError::kTooShort);
    EXPECT_FALSE(PasswordIsSet(dir));
    EXPECT_EQ(CheckEngineerPassword(dir, password).error, PasswordError::kNotSet);

    // An older file readable by all is replaced by one for its owner alone.
    { std::ofstream(PasswordPath(dir)) << "old\n"; }
    fs::permissions(PasswordPath(dir), fs::perms::all);
    const PasswordResult set = SetEngineerPassword(dir, password);
    ASSERT_EQ(set.error, PasswordError::kNone) << set.detail;
    EXPECT_TRUE(PasswordIsSet(dir));
    EXPECT_EQ(fs::status(PasswordPath(dir)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string stored = FileText(PasswordPath(dir));
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    // Nothing in the directory holds the clear password.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        EXPECT_EQ(FileText(entry.path().string()).find("Ingenieur"), std::string::npos)
            << entry.path();

    EXPECT_EQ(CheckEngineerPassword(dir, password).error, PasswordError::kNone);
    const auto before = std::chrono::steady_clock::now();
    for (const char* wrong : {"Ingenieur-7", "", "ingenieur-7 密码"})
        EXPECT_EQ(CheckEngineerPassword(dir, wrong).error, PasswordError::kWrong) << wrong;
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(3 * kWrongPasswordWaitMs - 100));
    EXPECT_LT(waited, std::chrono::seconds(120));

    // A password file that holds no hash is said to be broken, not wrong.
    { std::ofstream(PasswordPath(dir)) << "\n"; }
    EXPECT_EQ(CheckEngineerPassword(dir, password).error, PasswordError::kFile);
}

TEST_F(OperatorLockTest, TheLockLetsThroughItsOwnJobAlone) {
    const std::string config = dir + "config.ini";
    EXPECT_EQ(LockedJob(config), "");
    ASSERT_TRUE(SetLockedJob(config, "ab12"));
    EXPECT_EQ(LockedJob(config), "ab12");
    struct Case {
        const char* locked;
        const char* job;
        bool allowed;
    };
    for (const Case& c : {Case{"", "", true}, Case{"", "ab12", true}, Case{"ab12", "ab12", true},
                          Case{"ab12", "", false}, Case{"ab12", "cd34", false}})
        EXPECT_EQ(LockAllows(c.locked, c.job), c.allowed) << c.locked << " / " << c.job;
    ASSERT_TRUE(SetLockedJob(config, ""));
    EXPECT_EQ(LockedJob(config), "");
}

// Without records, each board written is kept at once, so the next run (or a
// restart after a crash) goes on from there.
TEST_F(OperatorLockTest, ACountKeptWithoutRecordsGrowsWithEveryBoardWritten) {
    EXPECT_EQ(KeptJobCount(dir, "ab12"), 0);
    ASSERT_TRUE(KeepJobCount(dir, "ab12", 5));
    JobQuantity quantity(7, KeptJobCount(dir, "ab12"));
    quantity.KeepIn(dir, "ab12");
    RunFlag.store(1);
    BoardEnd end;
    end.outcome = BoardOutcome::kWritten;
    quantity.BoardEnded(end);
    end.outcome = BoardOutcome::kRequestFailed;
    quantity.BoardEnded(end);
    EXPECT_EQ(KeptJobCount(dir, "ab12"), 6);
    EXPECT_EQ(RunFlag.load(), 1);
    end.outcome = BoardOutcome::kWritten;
    quantity.BoardEnded(end);
    EXPECT_EQ(KeptJobCount(dir, "ab12"), 7);
    EXPECT_EQ(RunFlag.load(), 0);  // the quantity is reached: the run ends
    EXPECT_EQ(KeptJobCount(dir, "cd34"), 0);
    RunFlag.store(0);
}

}  // namespace
}  // namespace velmora::job
