/*
 * Checks ParseWholeNumber, which takes a text as a number only if the whole of it is digits of the
 * base and the value lies in the range; otherwise it returns nullopt and does not clamp.
 */
#include "settings/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using velmora::ParseWholeNumber;

TEST(WholeNumber, TakesOnlyDigitsOfTheBaseWithinTheRange) {
    // Both limits belong to the range: 255 passes in 0 to 255, 256 does not. A sign is refused
    // even where the range reaches below zero, as with "-1" in -5 to 9. Base 16 takes no "0x".
    const struct {
        const char* text;
        std::int64_t min, max;
        int base;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"9600", 0, 4'000'000, 10, 9600},
        {"007", 0, 255, 10, 7},
        {"255", 0, 255, 10, 255},
        {"256", 0, 255, 10, std::nullopt},
        {"0", 1, 247, 10, std::nullopt},
        {"", 0, 9, 10, std::nullopt},
        {"+5", 0, 9, 10, std::nullopt},
        {"-1", -5, 9, 10, std::nullopt},
        {" 5", 0, 9, 10, std::nullopt},
        {"5 ", 0, 9, 10, std::nullopt},
        {"12abc", 0, 1000, 10, std::nullopt},
        {"a", 0, 100, 10, std::nullopt},
        {"aBcDeF", 0, 0xFFFFFF, 16, 0xABCDEF},
        {"0x82", 0, 0xFF, 16, std::nullopt},
        {"82", 0x80, 0xFF, 16, 0x82},
        {"7f", 0x80, 0xFF, 16, std::nullopt},
        {"99999999999999999999999", 0, INT64_MAX, 10, std::nullopt},
        {"9223372036854775807", 0, INT64_MAX, 10, INT64_MAX},
        // Past 32 bits: the same number on every system.
        {"4294967296", 0, INT64_MAX, 10, 4294967296},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text, c.min, c.max, c.base), c.expected)
            << '"' << c.text << "\" base " << c.base;
}
