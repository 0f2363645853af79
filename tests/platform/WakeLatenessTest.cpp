#include "platform/WakeLateness.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {
constexpr std::int64_t kSecond = 1'000'000'000;
}

TEST(WakeLateness, ASampleCountsWhileItIsRecentAndAmongTheLatest) {
    WakeLateness lateness;
    EXPECT_EQ(lateness.Largest(10 * kSecond), 0) << "nothing noted yet";

    // A burst of late wake-ups while the gang wrote, then quiet ones.
    lateness.Note(3'000'000, 10 * kSecond);
    lateness.Note(60'000, 11 * kSecond);
    struct Case {
        std::int64_t nowNs;
        std::int64_t largest;
    };
    for (const Case& c :
         {Case{10 * kSecond, 3'000'000}, Case{10 * kSecond + kHoldLatenessMemoryNs, 3'000'000},
          Case{10 * kSecond + kHoldLatenessMemoryNs + 1, 60'000},
          Case{11 * kSecond + kHoldLatenessMemoryNs + 1, 0}})
        EXPECT_EQ(lateness.Largest(c.nowNs), c.largest) << "at " << c.nowNs;

    // Within the memory, a late sample still drops out once a full window of
    // newer ones has followed it.
    lateness.Note(5'000'000, 20 * kSecond);
    for (int i = 1; i < kHoldLatenessWindow; ++i)
        lateness.Note(70'000, 20 * kSecond + i);
    EXPECT_EQ(lateness.Largest(20 * kSecond + kHoldLatenessWindow), 5'000'000);
    lateness.Note(70'000, 20 * kSecond + kHoldLatenessWindow);
    EXPECT_EQ(lateness.Largest(20 * kSecond + kHoldLatenessWindow), 70'000);
}
