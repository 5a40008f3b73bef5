// Feeding the chart in batches, as the main dialog does when it takes the
// sampler's values at the display's pace: several samples and one paint must
// show exactly what a paint after every sample shows, and a batch that lost
// its oldest values to a full hand-over queue must leave the chart exactly as
// if it had taken them all.
#include <cmath>
#include <random>
#include <vector>

#include "scope_fixture.h"

using namespace scopetest;

namespace {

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

}  // namespace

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
