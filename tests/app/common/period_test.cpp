// The one check of a period typed into the edit, given with --period or sent
// over the control channel.
#include "app/common/period.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using namespace qp;

TEST(Period, TakesAWholeNumberFromOneToTheLimitOnly) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"1", 1},
        {"50", 50},
        {"2147483647", 2147483647},
        {" 20 ", 20},
        {"\t7\t", 7},
        {"007", 7},
        {"0000000000000000000000000010", 10},
        {"0", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},  // would wrap to 1215752191 in 32 bits
        {"99999999999999999999999", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"20ms", std::nullopt},
        {"2 0", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\n5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PeriodMs(std::string_view(c.text)), c.expected) << '"' << c.text << '"';

    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2147483648}, INT64_MIN, INT64_MAX})
        EXPECT_EQ(PeriodMs(ms), std::nullopt) << ms;
    EXPECT_EQ(PeriodMs(std::int64_t{1}), 1);
    EXPECT_EQ(PeriodMs(std::int64_t{2147483647}), 2147483647);
}

}  // namespace
