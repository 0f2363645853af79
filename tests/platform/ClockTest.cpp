#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "platform/PreciseHold.h"

using namespace velmora::platform;

TEST(Deadline, InfiniteNeverExpiresAndFiniteRoundsUp) {
    Deadline forever(-1);
    EXPECT_TRUE(forever.Infinite());
    EXPECT_FALSE(forever.Expired());
    EXPECT_EQ(forever.RemainingMsForPoll(), -1);

    Deadline soon(30);
    EXPECT_GT(soon.RemainingMsForPoll(), 0);
    EXPECT_LE(soon.RemainingMsForPoll(), 30);
    SleepMs(40);
    EXPECT_TRUE(soon.Expired());
    EXPECT_EQ(soon.RemainingMsForPoll(), 0);
}

TEST(PreciseHold, NeverEndsBeforeItsTarget) {
    for (const std::int64_t holdNs : {0LL, 50'000LL, 4'583'333LL}) {
        const std::int64_t target = MonotonicNs() + holdNs;
        HoldUntilNs(target);
        EXPECT_GT(MonotonicNs(), target);
    }
}
