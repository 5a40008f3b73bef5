// Timing figures: the histogram's bins and nearest ranks, and the figures of
// a small recording worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "app/recording/timing_stats.h"

namespace {

using namespace qp;

using qp::DurationHistogram;
using qp::TimingStats;

// One value: the percentile is the upper edge of its bin.
TEST(DurationHistogram, ReportsTheUpperEdgeOfTheBinHoldingAValue) {
    struct Case {
        double ms, edge;
    } cases[] = {
        {0.0, 0.01},    {-3.0, 0.01},  // on time, or early: the first bin
        {0.004, 0.01},  {0.01, 0.02},   {0.29, 0.30},  // 0.29 is 0.28999... as a double
        {9.995, 10.0},  {10.0, 11.0},   {10.5, 11.0},
        {999.2, 1000.0}, {1000.0, 1001.0}, {4321.7, 4322.0},  // above 1 s: the value's 1 ms bin
    };
    for (const Case& c : cases) {
        DurationHistogram h;
        h.Add(c.ms);
        EXPECT_DOUBLE_EQ(h.Percentile(0.5), c.edge) << c.ms << " ms";
        EXPECT_DOUBLE_EQ(h.MaxMs(), c.edge) << c.ms << " ms";
    }
    EXPECT_EQ(DurationHistogram{}.Percentile(0.99), 0.0) << "empty";
}

// Nearest rank: the smallest value with at least ceil(p * n) values at or
// below it.
TEST(DurationHistogram, PercentilesAreByNearestRank) {
    DurationHistogram h;
    for (int i = 0; i < 100; ++i) h.Add(i * 0.01 + 0.001);  // one value in each of bins 0..99
    EXPECT_DOUBLE_EQ(h.Percentile(0.50), 0.50);   // rank 50
    EXPECT_DOUBLE_EQ(h.Percentile(0.99), 0.99);   // rank 99
    EXPECT_DOUBLE_EQ(h.Percentile(0.991), 1.00);  // rank ceil(99.1) = 100
    EXPECT_DOUBLE_EQ(h.Percentile(0.001), 0.01);  // rank 1
    h.Add(20.0, 900);                             // 1000 values, 900 of them in [20, 21)
    EXPECT_EQ(h.Count(), 1000u);
    EXPECT_DOUBLE_EQ(h.Percentile(0.10), 1.00);   // rank 100: the last small one
    EXPECT_DOUBLE_EQ(h.Percentile(0.101), 21.0);  // rank 101
    EXPECT_DOUBLE_EQ(h.MaxMs(), 21.0);
}

// Period 10 ms, deadlines 10, 20, ...:
//   10, 20   read on time (0.5 and 1 ms after)
//   30, 40   one reading at 44: 30 is 14 ms late, 40 is 4 ms late (on time)
//   50       read 7 ms after (not under half a period: late)
//   (skip of 3 ticks: 60, 70, 80)
//   90       read at 91.2
// Readings: 5 (10, 20, 44, 57, 91.2) over 10..90 + 10 = 90 ms.
TEST(TimingStats, FiguresOfASmallRecordingByHand) {
    TimingStats t(10.0);
    struct Line {
        double deadline, read;
        bool reading;  // the first line of its reading
    } lines[] = {
        {10, 10.5, true}, {20, 21, true}, {30, 44, true}, {40, 44, false}, {50, 57, true}, {90, 91.2, true},
    };
    for (const Line& l : lines) {
        if (l.reading) t.NoteReading(l.deadline == 50 ? 2.5 : 0.2);
        t.NoteLine(l.deadline, l.read);
    }
    t.NoteLateRun();
    t.NoteLateLines(1);
    t.NoteSkip(3);
    const qp::TimingFigures f = t.Figures();
    EXPECT_EQ(f.lines, 6u);
    EXPECT_EQ(f.readings, 5u);
    EXPECT_DOUBLE_EQ(f.readingsPerSecond, 55.556);  // 5 / 0.09 s
    EXPECT_DOUBLE_EQ(f.onTimeShare, 0.6667);        // 10, 20, 40, 90 of 6
    // Lateness sorted: 0.5, 1, 1.2, 4, 7, 14: P50 is rank 3 (1.2), P99 rank 6.
    EXPECT_DOUBLE_EQ(f.lateMsP50, 1.21);
    EXPECT_DOUBLE_EQ(f.lateMsP99, 15.0);
    EXPECT_DOUBLE_EQ(f.lateMsMax, 15.0);
    EXPECT_DOUBLE_EQ(f.queryMsP99, 2.51);
    EXPECT_EQ(f.lateRuns, 1u);
    EXPECT_EQ(f.lateLines, 1u);
    EXPECT_EQ(f.skips, 1u);
    EXPECT_EQ(f.skippedTicks, 3u);
}

TEST(TimingStats, ARecordingWithoutLinesHasNoRates) {
    const qp::TimingFigures f = TimingStats(5.0).Figures();
    EXPECT_EQ(f, qp::TimingFigures{});
}

}  // namespace
