/*
 * Checks how ParseNumberTable turns text into floats and which result it gives. Small cases
 * compare the result together with the numbers left in the vector, and a long text shows that the
 * caller's bound holds.
 */
#include "core/NumberTable.h"

#include "testsupport.h"

#include <cfloat>

using kst::NumberTableResult;

TEST(NumberTable, NumbersAreReadInOrderAndOnlyFiniteFloatsCount) {
    struct Case {
        std::string text;
        NumberTableResult result;
        std::vector<float> numbers;
    };
    // The octal escape ends after three digits, so this is 1, space, 2, NUL, 3; the explicit
    // length keeps what follows the NUL.
    const std::string nul("1 2\0003", 5);
    const Case cases[] = {
        {" 1.0000000e+00\t-2.5\r\n3 \n", NumberTableResult::kComplete, {1.0f, -2.5f, 3.0f}},
        {"", NumberTableResult::kComplete, {}},
        {" \r\n\t ", NumberTableResult::kComplete, {}},
        {"1 nan 2", NumberTableResult::kIllegal, {1.0f}},
        {"inf", NumberTableResult::kIllegal, {}},
        {"1e39", NumberTableResult::kIllegal, {}},
        {"-1e39", NumberTableResult::kIllegal, {}},
        {"1 2x", NumberTableResult::kIllegal, {1.0f}},
        {nul, NumberTableResult::kIllegal, {1.0f}},
        {"1 2 3 4 5", NumberTableResult::kTruncated, {1.0f, 2.0f, 3.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        std::vector<float> numbers;
        // Numbers before an illegal one stay: "1 2x" leaves 1. With the bound 4, the fifth number
        // gives kTruncated.
        EXPECT_EQ(kst::ParseNumberTable(c.text, numbers, 4), c.result) << c.text;
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    // The largest float is still a number.
    std::vector<float> big;
    EXPECT_EQ(kst::ParseNumberTable("3.4028234e38", big, 3), NumberTableResult::kComplete);
    ASSERT_EQ(big.size(), 1u);
}

TEST(NumberTable, AMillionNumbersStopAtTheBound) {
    std::string text;
    text.reserve(4'000'000);
    for (int i = 0; i < 1'000'000; ++i) text += "7 ";
    std::vector<float> numbers;
    EXPECT_EQ(kst::ParseNumberTable(text, numbers, 4500), NumberTableResult::kTruncated);
    EXPECT_EQ(numbers.size(), 4500u);
}
