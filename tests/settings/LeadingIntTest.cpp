/*
 * Pins down how LeadingInt reads the number at the start of a text, in the manner of atoi but with
 * a defined result for numbers out of range.
 */
#include "settings/LeadingInt.h"

#include <gtest/gtest.h>

#include <climits>

using velmora::LeadingInt;

TEST(LeadingInt, ReadsAsAtoiDoes) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"300", 300},
        {" -1", -1},
        {"abc", 0},
        {"12abc", 12},
        {"+7", 7},
        {"", 0},
        {"\t\n 42", 42},
        {"- 5", 0},
        {"+-5", 0},
        {"007", 7},
        {"1 2", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    // Text without a leading number gives 0, and values beyond int are held at INT_MAX or INT_MIN.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt(c.text), c.expected) << '"' << c.text << '"';
}
