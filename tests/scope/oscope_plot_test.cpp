// The feed: step distribution, histories, the plot step's pixel rules and the
// replay of the histories.
#include "scope_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace scopetest {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// ------------------------------------------------------------ step distribution

std::vector<int> Steps(COScopeCtrl& c, int count) {
    std::vector<int> steps;
    const double v[2] = {0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        c.AddSamples(v, true, true, true);
        steps.push_back(c.m_nStepPixels);
    }
    return steps;
}

TEST(ScopeSteps, DistributionHandsOutThePlotWidth) {
    backend::HeadlessBackend hb;
    const struct {
        int width, samples;
        std::vector<int> steps;
    } cases[] = {
        {100, 4, {33, 34, 33, 33, 34, 33}},  // the remainder goes to the middle step
        {11, 4, {3, 5, 3}},                  // not 4, 4, 3
        {10, 4, {3, 4, 3}},
        {300, 7, {50, 50, 50, 50, 50, 50}},
        {2, 5, {0, 1, 1, 0}},                // narrower than N - 1: some steps 0
        {0, 3, {0, 0}},
        {-5, 3, {0, 0}},                     // no plot: no negative steps
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "width " << tc.width << " N " << tc.samples);
        COScopeCtrl c;  // no window: only the arithmetic runs
        c.m_nPlotWidth = tc.width;
        c.m_nSamplesPerPlot = tc.samples;
        EXPECT_EQ(Steps(c, static_cast<int>(tc.steps.size())), tc.steps);
    }
}

TEST(ScopeSteps, EveryCycleMovesExactlyThePlotWidth) {
    backend::HeadlessBackend hb;
    for (int width = 0; width <= 120; ++width) {
        for (int n = 2; n <= 40; ++n) {
            COScopeCtrl c;
            c.m_nPlotWidth = width;
            c.m_nSamplesPerPlot = n;
            const std::vector<int> first = Steps(c, n - 1);
            EXPECT_EQ(c.m_nStepsLeft, 0);
            int sum = 0;
            for (int s : first) {
                ASSERT_GE(s, 0) << "width " << width << " N " << n;
                sum += s;
            }
            ASSERT_EQ(sum, width) << "N " << n;
            ASSERT_EQ(Steps(c, n - 1), first) << "width " << width << " N " << n;
        }
    }
}

TEST(ScopeSteps, WidthIsReadAtTheStartOfACycleAndNOfOneOrLessIsOff) {
    backend::HeadlessBackend hb;
    COScopeCtrl c;
    c.m_nPlotWidth = 100;
    c.m_nSamplesPerPlot = 4;
    EXPECT_EQ(Steps(c, 1), std::vector<int>{33});
    c.m_nPlotWidth = 11;
    EXPECT_EQ(Steps(c, 5), (std::vector<int>{34, 33, 3, 5, 3}));

    for (int n : {1, 0, -1}) {
        COScopeCtrl off;
        off.m_nPlotWidth = 100;
        off.m_nSamplesPerPlot = n;
        EXPECT_EQ(Steps(off, 3), (std::vector<int>{1, 1, 1})) << "N " << n;
    }
}

// ---------------------------------------------------------------- histories

TEST(ScopeFeed, DivisorAndHistoryFlags) {
    backend::HeadlessBackend hb;
    const struct {
        bool keep, divide;
        double value;  // stored as dValue (channel 0, divisor 4)
        int count;     // history length afterwards
    } cases[] = {
        {true, true, 0.5, 2},
        {true, false, 2.0, 2},
        {false, true, 0.5, 1},
        {false, false, 2.0, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << tc.keep << " divide " << tc.divide);
        COScopeCtrl c;
        c.m_pChannels[0].nDivisor = 4;
        const double v[2] = {2.0, 3.0};
        c.AddSamples(v, true, tc.keep, tc.divide);
        EXPECT_EQ(c.m_pChannels[0].dValue, tc.value);
        EXPECT_EQ(c.m_pChannels[1].dValue, 3.0);  // divisor 1
        EXPECT_EQ(c.m_pChannels[0].lstHistory.GetCount(), tc.count);
        EXPECT_EQ(c.m_pChannels[1].lstHistory.GetCount(), tc.count);
        EXPECT_EQ(c.m_pChannels[0].lstHistory.GetTail(), tc.keep ? tc.value : 0.0);
    }
}

TEST(ScopeFeed, HistoryAtTheLimitDropsExactlyTheOldestEntry) {
    backend::HeadlessBackend hb;
    COScopeCtrl c;
    // The construction entry 0.0, then 1, 2, ..., 1023: exactly at the limit.
    for (int i = 1; i <= 1023; ++i) {
        const double v[2] = {double(i), -double(i)};
        c.AddSamples(v, false, true, true);
    }
    ASSERT_EQ(c.m_pChannels[0].lstHistory.GetCount(), 1024);
    EXPECT_EQ(c.m_pChannels[0].lstHistory.GetHead(), 0.0);

    const double v[2] = {1024.0, -1024.0};
    c.AddSamples(v, false, true, true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.m_pChannels[i].lstHistory.GetCount(), 1024);
        EXPECT_EQ(c.m_pChannels[i].lstHistory.GetHead(), i ? -1.0 : 1.0);
        EXPECT_EQ(c.m_pChannels[i].lstHistory.GetTail(), i ? -1024.0 : 1024.0);
    }
}

// ---------------------------------------------------------------- plot step

class PlotTest : public ScopeTest {
protected:
    // 300 by 200: plot 60, 10, 290, 168; range -1 to 1 at 79 pixels per unit.
    static constexpr int L = 60, T = 10, R = 290, B = 168;
    COScopeCtrl* c = nullptr;

    void SetUp() override { Fresh(); }
    void Fresh() {
        c = &MakeChart(300, 200);
        c->SetRange(-1.0, 1.0);
        // Both channels red and fed the same values: one trace.
        Recolor(*c, 1, kRed);
        c->RebuildGrid(true);
    }
    void FeedSame(double v, int count = 1, bool invalidate = true) {
        for (int i = 0; i < count; ++i)
            Feed(*c, v, v, invalidate);
    }
    int Y(double v) const { return c->ValueToY(c->m_pChannels[0], v); }
    bool InkAt(int x, int y) { return Plot(*c, x, y) != c->m_crBackground; }
    // Topmost and bottommost rows holding a trace pixel in columns x0..x1.
    std::pair<int, int> InkRows(int x0, int x1) {
        int top = -1, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = x0; x <= x1; ++x)
                if (InkAt(x, y)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        return {top, bottom};
    }
};

TEST_F(PlotTest, RowBIsInsideAndRowTIsOutside) {
    ASSERT_EQ(Y(-1.0), B);
    ASSERT_EQ(Y(1.0), T);

    FeedSame(-1.0, 20);
    EXPECT_EQ(Plot(*c, R, B), kRed);
    EXPECT_EQ(Plot(*c, R - 10, B), kRed);
    EXPECT_FALSE(InkAt(R - 10, B + 1));

    FeedSame(1.0, 20);
    EXPECT_EQ(InkRows(R - 10, R), std::make_pair(-1, -1)) << "a steady 1.0 is erased";
}

// A value out of the range: the segment toward it is cut back to the plot.
TEST_F(PlotTest, ValuesOutOfRangeEndAtTheEdgeRows) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool above;
    } cases[] = {
        {5.0, true}, {1e300, true}, {inf, true},
        {-5.0, false}, {-1e300, false}, {-inf, false},
        {std::nan(""), false},  // NaN counts as far below the range
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.value);
        Fresh();
        FeedSame(0.0, 10);
        FeedSame(tc.value);
        const auto [top, bottom] = InkRows(R - 2, R);
        if (tc.above) {
            EXPECT_EQ(top, T + 1);
            EXPECT_EQ(bottom, Y(0.0));
        } else {
            EXPECT_EQ(top, Y(0.0));
            EXPECT_EQ(bottom, B);
        }
        // Steady out of range: nothing new shows, the strips stay clean.
        FeedSame(tc.value, 5);
        EXPECT_EQ(InkRows(R - 3, R), std::make_pair(-1, -1));
        EXPECT_EQ(InkRows(0, 299).first, tc.above ? T + 1 : Y(0.0));
        EXPECT_EQ(InkRows(0, 299).second, tc.above ? Y(0.0) : B);
    }
    EXPECT_GT(Y(std::nan("")), B + 1000000);
    EXPECT_LT(Y(inf), T - 1000000);
}

// LineTo leaves out the end point; the segment is lengthened so that the
// computed end is drawn.
TEST_F(PlotTest, SegmentsReachTheirComputedEnd) {
    FeedSame(0.0, 5);
    const int y0 = Y(0.0), yUp = Y(0.5);
    EXPECT_EQ(Plot(*c, R, y0), kRed) << "a flat segment reaches column R";
    EXPECT_FALSE(InkAt(R + 1, y0));

    FeedSame(0.5);  // steep, upwards: ends on row y(0.5), one row longer
    EXPECT_EQ(Plot(*c, R, yUp), kRed);
    EXPECT_FALSE(InkAt(R, yUp - 1));
    EXPECT_EQ(InkRows(R - 1, R), std::make_pair(yUp, y0));

    FeedSame(0.0);  // steep, downwards
    EXPECT_EQ(Plot(*c, R, y0), kRed);
    EXPECT_FALSE(InkAt(R, y0 + 1));
    EXPECT_EQ(InkRows(R - 1, R), std::make_pair(yUp, y0));
}

TEST_F(PlotTest, StepOfZeroDrawsInColumnRWithoutScrolling) {
    FeedSame(0.0, 5);
    const std::vector<COLORREF> before = Pixels(c->m_bmpPlot);
    c->m_nStepPixels = 0;
    FeedSame(0.5);
    // Column R: from y(0) up to y(0.5), lengthened by one row upwards.
    for (int y = Y(0.5); y <= Y(0.0); ++y)
        EXPECT_EQ(Plot(*c, R, y), kRed) << y;
    EXPECT_FALSE(InkAt(R, Y(0.5) - 1));
    // Everything left of R is as it was.
    const std::vector<COLORREF> after = Pixels(c->m_bmpPlot);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < R; ++x)
            ASSERT_EQ(after[y * 300 + x], before[y * 300 + x]) << x << "," << y;

    FeedSame(0.0);  // level or down: lengthened downwards
    EXPECT_EQ(Plot(*c, R, Y(0.0)), kRed);
    EXPECT_FALSE(InkAt(R, Y(0.0) + 1));
}

TEST_F(PlotTest, BarsRiseFromTheBottomRow) {
    c->m_pChannels[0].bBars = true;
    c->m_pChannels[1].bBars = true;
    c->RebuildGrid(true);
    FeedSame(0.5);
    EXPECT_EQ(InkRows(R, R), std::make_pair(Y(0.5) + 1, B));
    FeedSame(-0.5);
    EXPECT_EQ(InkRows(R, R), std::make_pair(Y(-0.5) + 1, B));
    EXPECT_EQ(InkRows(R - 1, R - 1), std::make_pair(Y(0.5) + 1, B));
}

// ------------------------------------------------------- repaint and drawing flags

TEST_F(PlotTest, RepaintOnlyWhenAskedAndTheWindowIsReady) {
    const struct {
        bool ready, invalidate, repainted;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "ready " << tc.ready << " invalidate " << tc.invalidate);
        FeedSame(0.0, 5);
        AfxPumpUntilIdle();
        const COLORREF before = Screen(*c, R, Y(0.5));
        ASSERT_NE(before, kRed);
        c->m_bWindowReady = tc.ready;
        FeedSame(0.5, 1, tc.invalidate);
        AfxPumpUntilIdle();
        EXPECT_EQ(Plot(*c, R, Y(0.5)), kRed);  // drawn in every case
        EXPECT_EQ(Screen(*c, R, Y(0.5)), tc.repainted ? kRed : before);
        c->m_bWindowReady = true;
        c->RebuildGrid(true);
    }
}

TEST_F(PlotTest, DrawingDisabledKeepsValuesButDrawsNothing) {
    FeedSame(0.0, 5);
    AfxPumpUntilIdle();
    c->m_nSamplesPerPlot = 5;
    FeedSame(0.0);
    const int stepsLeft = c->m_nStepsLeft;
    const std::vector<COLORREF> plot = Pixels(c->m_bmpPlot);
    const COLORREF screen = Screen(*c, R, Y(0.5));
    const int count = c->m_pChannels[0].lstHistory.GetCount();

    c->m_bDrawEnabled = false;
    FeedSame(0.5, 3);
    AfxPumpUntilIdle();
    EXPECT_EQ(c->m_pChannels[0].dValue, 0.5);
    EXPECT_EQ(c->m_pChannels[1].lstHistory.GetCount(), count + 3);
    EXPECT_EQ(c->m_nStepsLeft, stepsLeft);
    EXPECT_EQ(Pixels(c->m_bmpPlot), plot);
    EXPECT_EQ(Screen(*c, R, Y(0.5)), screen);

    // A replay resets the last drawn points and draws nothing either.
    c->SetLegendText("X", 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c->m_pChannels[i].dLastDrawn, 0.0);
        EXPECT_EQ(c->m_pChannels[i].nLastY, -1);
        EXPECT_EQ(c->m_pChannels[i].dValue, 0.5);
    }
    EXPECT_EQ(Pixels(c->m_bmpPlot), plot);
    EXPECT_EQ(c->m_nStepsLeft, stepsLeft);
}

// ---------------------------------------------------------------- replay

// A replay of a history longer than the plot is wide draws the same picture
// as the samples did one by one: the newest width + 1 entries, the segment
// from 0.0 to the first of them scrolled out.
TEST_F(PlotTest, ReplayOfALongHistoryMatchesTheIncrementalPicture) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jump(-1.4, 1.4);
    for (int i = 0; i < 400; ++i) {
        // Smooth stretches, jumps and excursions out of the range.
        const double a = (i % 37 < 5) ? jump(rng) : 1.3 * std::sin(i * 0.11);
        Feed(*c, a, -a * 0.7);
    }
    const std::vector<COLORREF> incremental = Pixels(c->m_bmpPlot);
    const double newest = c->m_pChannels[0].lstHistory.GetTail();

    c->RebuildGrid(true);
    EXPECT_EQ(Pixels(c->m_bmpPlot), incremental);
    EXPECT_EQ(c->m_pChannels[0].dValue, newest);
    EXPECT_EQ(c->m_pChannels[0].dLastDrawn, newest);
    EXPECT_EQ(c->m_pChannels[0].nLastY, Y(newest));

    // The same with a step of 5 pixels per sample (the width, 230, is a
    // multiple of it).
    c->m_nStepPixels = 5;
    c->RebuildGrid(true);
    for (int i = 0; i < 100; ++i)
        Feed(*c, std::cos(i * 0.3), std::sin(i * 0.2));
    const std::vector<COLORREF> stepped = Pixels(c->m_bmpPlot);
    c->RebuildGrid(true);
    EXPECT_EQ(Pixels(c->m_bmpPlot), stepped);
}

TEST_F(PlotTest, ReplayAfterSamplesNotKeptShowsOnlyStoredValues) {
    FeedSame(0.25, 3);
    Feed(*c, 0.75, 0.75);
    const double v[2] = {-0.5, -0.5};
    c->AddSamples(v, true, false, true);
    EXPECT_EQ(c->m_pChannels[0].dValue, -0.5);
    EXPECT_EQ(Plot(*c, R, Y(-0.5)), kRed);

    c->RebuildGrid(true);
    EXPECT_EQ(c->m_pChannels[0].dValue, 0.75);
    EXPECT_EQ(Plot(*c, R, Y(0.75)), kRed);
    EXPECT_FALSE(InkAt(R, Y(-0.5))) << "the -0.5 is gone";
    EXPECT_EQ(InkRows(R - 1, R).second, Y(0.25));
}

}  // namespace
}  // namespace scopetest

// ---------------------------------------------------------------- batches
//
// Feeding the chart in batches, as the main dialog does when it takes the
// sampler's values at the display's pace: several samples and one paint must
// show exactly what a paint after every sample shows, and a batch that lost
// its oldest values to a full hand-over queue must leave the chart exactly as
// if it had taken them all.

namespace scopetest {
namespace {
namespace batch {

// Smooth stretches, jumps and excursions out of the range, fixed seed.
std::vector<std::pair<double, double>> Samples(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jump(-1.4, 1.4);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        const double a = (i % 29 < 4) ? jump(rng) : 1.3 * std::sin(i * 0.07);
        out.emplace_back(a, -0.8 * a + 0.1 * std::cos(i * 0.5));
    }
    return out;
}

std::vector<double> History(const COScopeCtrl& c, int channel) {
    std::vector<double> out;
    const auto& h = c.m_pChannels[channel].lstHistory;
    for (POSITION p = h.GetHeadPosition(); p;) out.push_back(h.GetNext(p));
    return out;
}

}  // namespace batch

using batch::History;
using batch::Samples;

class BatchTest : public ScopeTest {
protected:
    std::unique_ptr<COScopeCtrl> other;

    // Two charts of one size, side by side, configured alike.
    std::pair<COScopeCtrl*, COScopeCtrl*> TwoCharts() {
        COScopeCtrl& a = MakeChartIn(chart, 300, 200, 10, 10);
        COScopeCtrl& b = MakeChartIn(other, 300, 200, 10, 300);
        for (COScopeCtrl* c : {&a, &b}) {
            c->SetRange(-1.0, 1.0);
            Recolor(*c, 1, RGB(0, 255, 0));
            c->RebuildGrid(true);
        }
        AfxPumpUntilIdle();
        return {&a, &b};
    }

    std::string CompareScreens(const COScopeCtrl& a, const COScopeCtrl& b) const {
        for (int y = 0; y < a.m_nClientHeight; ++y)
            for (int x = 0; x < a.m_nClientWidth; ++x)
                if (Screen(a, x, y) != Screen(b, x, y)) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "first difference at (%d, %d): %06X and %06X", x, y,
                                  Screen(a, x, y), Screen(b, x, y));
                    return buf;
                }
        return "";
    }

    static void ExpectSameState(const COScopeCtrl& a, const COScopeCtrl& b) {
        EXPECT_EQ(Pixels(a.m_bmpPlot), Pixels(b.m_bmpPlot));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(History(a, i), History(b, i)) << "channel " << i;
            EXPECT_EQ(a.m_pChannels[i].dValue, b.m_pChannels[i].dValue);
            EXPECT_EQ(a.m_pChannels[i].dLastDrawn, b.m_pChannels[i].dLastDrawn);
            EXPECT_EQ(a.m_pChannels[i].nLastY, b.m_pChannels[i].nLastY);
        }
    }
};

// Batches of the sizes the hand-over gives (1 ms to 50 ms periods at 60 Hz),
// and one longer than the plot is wide.
TEST_F(BatchTest, SeveralSamplesAndOnePaintShowWhatAPaintPerSampleShows) {
    for (int batch : {1, 3, 17, 250}) {
        auto [single, batched] = TwoCharts();
        const auto samples = Samples(2 * batch + 50, 11);
        for (size_t i = 0; i < samples.size(); ++i) {
            Feed(*single, samples[i].first, samples[i].second);
            AfxPumpUntilIdle();  // painted and presented after every sample
        }
        for (size_t i = 0; i < samples.size(); ++i) {
            Feed(*batched, samples[i].first, samples[i].second);
            if ((i + 1) % batch == 0 || i + 1 == samples.size()) AfxPumpUntilIdle();
        }
        SCOPED_TRACE("batch of " + std::to_string(batch));
        ExpectSameState(*single, *batched);
        EXPECT_EQ(CompareScreens(*single, *batched), "");
    }
}

// AddSamplesBatch scrolls once for many samples: history, state and every
// pixel must equal feeding the same samples one by one, whatever the batch
// size (also wider than the plot), the step (also too wide for a group), a
// distributed step, bars, values far out of range, the divisor and samples
// not kept.
TEST_F(BatchTest, OneScrollForABatchGivesThePictureOfOneSampleAtATime) {
    struct Case {
        const char* name;
        int batch;
        int stepPixels;
        int samplesPerPlot;
        bool bars;
        bool keepHistory;
        bool applyDivisor;
    };
    const Case cases[] = {
        {"batch of 1", 1, 1, -1, false, true, true},
        {"a 1 ms frame", 17, 1, -1, false, true, true},
        {"wider than the plot", 400, 1, -1, false, true, true},
        {"steps of 5", 17, 5, -1, false, true, true},
        {"steps of 40, five to a group", 17, 40, -1, false, true, true},
        {"steps wider than a group", 3, 229, -1, false, true, true},
        {"steps wider than the plot", 3, 300, -1, false, true, true},
        {"distributed steps", 17, 1, 7, false, true, true},
        {"bars on channel 1", 17, 1, -1, true, true, true},
        {"not kept, no divisor", 17, 1, -1, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto [single, batched] = TwoCharts();
        for (COScopeCtrl* c : {single, batched}) {
            c->m_nStepPixels = k.stepPixels;
            c->m_nSamplesPerPlot = k.samplesPerPlot;
            c->m_pChannels[1].bBars = k.bars;
            c->m_pChannels[1].nDivisor = 2;
        }
        auto samples = Samples(3 * k.batch + 41, 23);
        samples[5] = {1e300, -1e300};  // far outside, both ways
        samples[6] = {-std::numeric_limits<double>::infinity(), 0.0};
        for (const auto& v : samples) {
            const double values[2] = {v.first, v.second};
            single->AddSamples(values, true, k.keepHistory, k.applyDivisor);
        }
        for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(k.batch)) {
            const size_t n = std::min(samples.size() - i, static_cast<size_t>(k.batch));
            std::vector<double> values;
            for (size_t j = i; j < i + n; ++j) {
                values.push_back(samples[j].first);
                values.push_back(samples[j].second);
            }
            batched->AddSamplesBatch(values.data(), static_cast<int>(n), true, k.keepHistory, k.applyDivisor);
        }
        AfxPumpUntilIdle();
        ExpectSameState(*single, *batched);
        EXPECT_EQ(single->m_nStepPixels, batched->m_nStepPixels);
        EXPECT_EQ(CompareScreens(*single, *batched), "");
    }
}

// A full queue keeps the newest `limit` values; the chart's history holds no
// more than that, and the plot shows fewer: taking only those leaves the
// chart as taking every value does.
TEST_F(BatchTest, TheNewestHistoryLimitValuesLeaveTheChartAsAllValuesDo) {
    auto [all, newest] = TwoCharts();
    ASSERT_EQ(all->m_nHistoryLimit, newest->m_nHistoryLimit);
    const int limit = all->m_nHistoryLimit;
    ASSERT_GT(limit, all->m_nPlotWidth + 1);
    const auto samples = Samples(limit + 700, 5);
    for (const auto& s : samples) Feed(*all, s.first, s.second);
    for (size_t i = samples.size() - limit; i < samples.size(); ++i)
        Feed(*newest, samples[i].first, samples[i].second);
    AfxPumpUntilIdle();
    ExpectSameState(*all, *newest);
    EXPECT_EQ(CompareScreens(*all, *newest), "");
}


// A batch paints again only the rows of the plot that held or hold a trace:
// with both traces flat, what it leaves to be shown is a few rows each, and
// the screen still shows what a paint after every sample shows.
TEST_F(BatchTest, ABatchOfFlatTracesPaintsOnlyTheirRows) {
    auto [single, batched] = TwoCharts();
    const int L = batched->m_rectPlot.left, R = batched->m_rectPlot.right;
    auto feedBoth = [&](double a, double b, int count) {
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            Feed(*single, a, b);
            values.insert(values.end(), {a, b});
        }
        batched->AddSamplesBatch(values.data(), count, true, true, true);
    };
    feedBoth(0.5, -0.25, R - L + 5);  // flat across the whole width
    AfxPumpUntilIdle();
    const gdi::BitmapObject* surface = host.m_hWnd->surface.get();
    ASSERT_TRUE(IsRectEmpty(&surface->dirty));

    feedBoth(0.5, -0.25, 17);
    const int rows[] = {batched->ValueToY(batched->m_pChannels[0], 0.5),
                        batched->ValueToY(batched->m_pChannels[1], -0.25)};
    POINT origin{0, 0};
    batched->ClientToScreen(&origin);
    host.ScreenToClient(&origin);
    int64_t area = 0;
    for (const RECT& part : gdi::DirtyParts(*surface)) {
        area += int64_t{part.right - part.left} * (part.bottom - part.top);
        const bool nearATrace = std::any_of(std::begin(rows), std::end(rows), [&](int y) {
            return part.top >= origin.y + y - 2 && part.bottom <= origin.y + y + 3;
        });
        EXPECT_TRUE(nearATrace) << "rows " << part.top - origin.y << " to " << part.bottom - origin.y;
    }
    EXPECT_GT(area, 0);
    EXPECT_LE(area, int64_t{2} * 3 * (R - L));
    AfxPumpUntilIdle();
    ExpectSameState(*single, *batched);
    EXPECT_EQ(CompareScreens(*single, *batched), "");
}

// Whatever else changes the plot between batches (single samples, a rebuild
// and its replay, a new background, range or trace colour, a parent drawing
// across the chart), the next batch still leaves the screen as a paint after
// every sample does.
TEST_F(BatchTest, BatchesAfterOtherChangesShowWhatSingleSamplesShow) {
    struct Case {
        const char* name;
        std::function<void(COScopeCtrl&)> change;
    };
    const Case cases[] = {
        {"nothing", [](COScopeCtrl&) {}},
        {"single samples", [](COScopeCtrl& c) { for (int i = 0; i < 5; ++i) Feed(c, 0.9, -0.9); }},
        {"a rebuild", [](COScopeCtrl& c) { c.RebuildGrid(false); }},
        {"a cleared rebuild", [](COScopeCtrl& c) { c.RebuildGrid(true); }},
        {"a new background", [](COScopeCtrl& c) { c.m_crBackground = RGB(0, 0, 90); c.RebuildGrid(true); }},
        {"a new range", [](COScopeCtrl& c) { c.SetRange(-0.5, 2.0); }},
        {"a trace colour", [](COScopeCtrl& c) { Recolor(c, 0, RGB(255, 255, 0)); }},
        {"drawing disabled", [](COScopeCtrl& c) { c.m_bDrawEnabled = false; Feed(c, 0.3, 0.3); c.m_bDrawEnabled = true; }},
        {"a parent drawing across it", [this](COScopeCtrl& c) {
            CRect r(0, 0, 40, 40);
            c.ClientToScreen(&r);
            host.ScreenToClient(&r);
            r.OffsetRect(150, 60);
            CClientDC dc(&host);
            dc.FillSolidRect(&r, RGB(200, 100, 0));
        }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto [single, batched] = TwoCharts();
        // Lively before the change, flat after it, so that most rows of the
        // plot have no trace when the batches after it come.
        auto samples = Samples(120, 31);
        samples.resize(600, {0.2, -0.6});
        for (size_t i = 0; i < samples.size(); i += 20) {
            if (i == 400) {
                k.change(*single);
                k.change(*batched);
                AfxPumpUntilIdle();
            }
            std::vector<double> values;
            for (size_t j = i; j < i + 20; ++j) {
                Feed(*single, samples[j].first, samples[j].second);
                values.insert(values.end(), {samples[j].first, samples[j].second});
            }
            batched->AddSamplesBatch(values.data(), 20, true, true, true);
            AfxPumpUntilIdle();
        }
        ExpectSameState(*single, *batched);
        EXPECT_EQ(CompareScreens(*single, *batched), "");
    }
}

// On a scaled display a logical row holds a trace when any of its device
// rows does: batches still show what single samples show.
TEST(ScopeBatchScaled, BatchesAtScaleTwoShowWhatSingleSamplesShow) {
    backend::HeadlessBackend screen(3840, 2160, 2);
    HostWnd host;
    host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 50, 50, 700, 500, nullptr, 0);
    COScopeCtrl single, batched;
    single.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 312, 212), &host, kChartId);
    batched.Create(WS_CHILD | WS_VISIBLE, CRect(10, 250, 312, 452), &host, kChartId + 1);
    for (COScopeCtrl* c : {&single, &batched}) c->SetRange(-1.0, 1.0);
    AfxPumpUntilIdle();
    const auto samples = Samples(400, 7);
    for (size_t i = 0; i < samples.size(); i += 25) {
        std::vector<double> values;
        for (size_t j = i; j < i + 25; ++j) {
            const double v[2] = {samples[j].first, samples[j].second};
            single.AddSamples(v, true, true, true);
            values.insert(values.end(), {samples[j].first, samples[j].second});
        }
        batched.AddSamplesBatch(values.data(), 25, true, true, true);
        AfxPumpUntilIdle();
    }
    EXPECT_EQ(Pixels(single.m_bmpPlot), Pixels(batched.m_bmpPlot));
    // Device pixels of the two clients, one under the other on the screen.
    for (int y = 0; y < 2 * single.m_nClientHeight; ++y)
        for (int x = 0; x < 2 * single.m_nClientWidth; ++x) {
            POINT a{0, 0}, b{0, 0};
            single.ClientToScreen(&a);
            batched.ClientToScreen(&b);
            ASSERT_EQ(screen.ScreenPixel(2 * a.x + x, 2 * a.y + y), screen.ScreenPixel(2 * b.x + x, 2 * b.y + y))
                << "device pixel (" << x << ", " << y << ")";
        }
    batched.DestroyWindow();
    single.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
}  // namespace scopetest
