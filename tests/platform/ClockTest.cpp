/*
 * Exercises deadlines, precise holds and real-time sections against the real clock and the calling
 * thread's own scheduling. Checks on time use bounds instead of exact values, because a busy
 * machine may wake a thread late.
 */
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
    // Stays at 0 once past: a negative value would make poll wait without end, as -1 does for the
    // infinite deadline.
    EXPECT_EQ(soon.RemainingMsForPoll(), 0);
}

TEST(PreciseHold, NeverEndsBeforeItsTarget) {
    // With a hold of 0 the target has already been reached at the call, and the hold must still
    // return with the clock beyond it.
    for (const std::int64_t holdNs : {0LL, 50'000LL, 4'583'333LL}) {
        const std::int64_t target = MonotonicNs() + holdNs;
        HoldUntilNs(target);
        EXPECT_GT(MonotonicNs(), target);
    }
}

TEST(PreciseHold, TheSpinMarginIsLearnedWithinItsBounds) {
    for (int i = 0; i < 20; ++i)
        HoldUntilNs(MonotonicNs() + 2'000'000);
    EXPECT_GE(HoldSpinMarginNs(), kHoldSpinNs);
    EXPECT_LE(HoldSpinMarginNs(), kMaxHoldSpinNs);
}

TEST(PreciseHold, ARealTimeSectionPutsTheThreadsPolicyBackAndNests) {
    ASSERT_FALSE(CurrentThreadRunsRealTime());
    {
        const RealTimeSection outer;
        // Granted to root or under an rtprio limit; refused quietly otherwise.
        EXPECT_EQ(CurrentThreadRunsRealTime(), outer.RealTime());
        {
            const RealTimeSection inner;
            EXPECT_EQ(inner.RealTime(), outer.RealTime());
            EXPECT_EQ(CurrentThreadRunsRealTime(), outer.RealTime());
        }
        EXPECT_EQ(CurrentThreadRunsRealTime(), outer.RealTime()) << "the inner end keeps it";
    }
    EXPECT_FALSE(CurrentThreadRunsRealTime());

    AllowRealTimeHolds(false);
    {
        const RealTimeSection refused;
        EXPECT_FALSE(refused.RealTime());
        EXPECT_FALSE(CurrentThreadRunsRealTime());
    }
    // The switch outlives the section, so it is set back for later tests. The checks before it are
    // EXPECTs, which do not leave the test when they fail.
    AllowRealTimeHolds(true);
}
