/*
 * Checks an event that stays set until it is reset, and the thread wrapper run alongside it. The
 * cross-thread tests hold a worker back with one event and learn of its progress through a second
 * event or a join. Their 10-second limits are ceilings for a failing run, since a passing one ends
 * on the signal.
 */
#include "platform/ManualResetEvent.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Thread.h"

using namespace velmora::platform;

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    // Sets are not counted: the single Reset below undoes both.
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    ManualResetEvent initially(true);
    EXPECT_TRUE(initially.IsSet());
}

TEST(ManualResetEvent, WaitTimesOutAfterRoughlyItsTimeout) {
    ManualResetEvent event;
    const auto start = TickMs();
    EXPECT_FALSE(event.Wait(50));
    EXPECT_GE(TickMs() - start, 50);
    EXPECT_LT(TickMs() - start, 50 + 250);
}

TEST(ManualResetEvent, WaitForAnyReportsTheFirstSetEventInOrder) {
    ManualResetEvent a, b, c;
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), kWaitTimedOut);
    c.Set();
    // The result is a position in the list. With b also set, the lower position 1 wins over 2.
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 2);
    b.Set();
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 1);
}

TEST(ManualResetEvent, WakesAWaiterOnAnotherThread) {
    ManualResetEvent go;
    ManualResetEvent done;
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        if (go.Wait(10'000)) done.Set();
    }));
    SleepMs(20);
    go.Set();
    EXPECT_TRUE(done.Wait(10'000));
    EXPECT_TRUE(thread.Join(10'000));
}

TEST(Thread, JoinWithTimeoutReportsARunningThread) {
    ManualResetEvent release;
    Thread thread;
    ASSERT_TRUE(thread.Start([&] { release.Wait(kWaitForever); }));
    // A running thread refuses a second Start; once joined, the same object can be started again.
    EXPECT_FALSE(thread.Start([] {}));
    EXPECT_FALSE(thread.Join(20));
    EXPECT_FALSE(thread.Finished());
    release.Set();
    EXPECT_TRUE(thread.Join(10'000));
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.Start([] {}));
}
