// UTC times as text: milliseconds and Z, both ways, and nothing else read.
#include "app/common/utc_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace qp;

TEST(UtcTime, TextWithMillisecondsAndZBothWays) {
    const struct { int64_t ms; const char* text; } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'797'498'902'125, "2026-12-17T09:15:02.125Z"},
        {951'782'400'007, "2000-02-29T00:00:00.007Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUtc(c.ms), c.text);
        EXPECT_EQ(ParseUtc(c.text), std::optional<int64_t>(c.ms)) << c.text;
    }
    for (const char* bad : {"", "2026-12-17T09:15:02Z", "2026-12-17 09:15:02.125Z",
                            "2026-12-17T09:15:02.125", "2026-12-17T09:15:02.125Zx",
                            "2026-+2-17T09:15:02.125Z", "2026- 2-17T09:15:02.125Z", "2026-13-17T09:15:02.125Z",
                            "2026-02-29T09:15:02.125Z", "2026-04-31T09:15:02.125Z", "2026-12-17T24:00:00.000Z",
                            "2026-12-17T09:60:02.125Z", "2026-12-17T09:15:60.125Z", "2026-00-17T09:15:02.125Z"})
        EXPECT_EQ(ParseUtc(bad), std::nullopt) << bad;
}

TEST(UtcTime, NowIsTheWallClockInMilliseconds) {
    const int64_t before = int64_t(std::time(nullptr)) * 1000;
    const int64_t now = UtcMsNow();
    const int64_t after = (int64_t(std::time(nullptr)) + 1) * 1000;
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
}

}  // namespace
