// Recording with the sampler on its own thread, driven through the real
// dialog: ticks go on while the interface is stalled, late and skipped ticks
// are recorded, the chart gets exactly the written values from a bounded
// hand-over, a moved window maps with the origin of each moment, and a lost
// display ends the tool with every line.
#include "app_fixture.h"

#include <cstdlib>
#include <memory>

#include "app/common/grid_units.h"

namespace {

using namespace qp;

std::vector<double> History(const COScopeCtrl& c, int channel) {
    std::vector<double> out;
    const auto& h = c.m_pChannels[channel].lstHistory;
    for (POSITION p = h.GetHeadPosition(); p;) out.push_back(h.GetNext(p));
    return out;
}

// The X (or Y) column of sample lines.
std::vector<double> Column(const std::vector<std::string>& lines, int column) {
    std::vector<double> out;
    for (const std::string& l : lines) {
        const size_t tab = l.find('\t');
        out.push_back(std::strtod(column == 0 ? l.c_str() : l.c_str() + tab + 1, nullptr));
    }
    return out;
}

}  // namespace

class SamplingTest : public MainDialogTest {
protected:
    // Applies `period`, chooses `path` and starts recording at client (x, y).
    void StartRecording(const std::string& period, const std::string& path, int x = 933, int y = 261) {
        hb.Step([this, period] { TypeInto(IDC_EDIT_PERIOD, period); });
        ChooseTarget(path);
        hb.Step([this, x, y] { RightClickAt(x, y); });
    }
    void StopAndEnd() {
        hb.Step([this] {
            RightClickAt(933, 261);
            hb.Key(VK_ESCAPE);
        });
    }
    int ChartCount() const { return dlg->View().m_pScope->m_pChannels[0].lstHistory.GetCount(); }
};

// The interface thread stalls (a long handler, a blocked paint): the sampler
// keeps writing on time, and the hand-over keeps no more than the chart's
// history; once the interface is back, the chart holds the newest lines.
TEST_F(SamplingTest, AStalledInterfaceNeitherStopsTicksNorGrowsTheHandOver) {
    const std::string path = dir + "/stall.txt";
    StartRecording("1", path);
    int limit = 0;
    hb.Step([&] {
        MoveTo(1058, 136);
        limit = dlg->View().m_pScope->m_nHistoryLimit;
        const int before = ChartCount();
        hb.Stall(5000);  // the interface does nothing for 5 s
        const SamplingRecord r = recorder.LastRecording().sampling;
        EXPECT_EQ(r.lines, 5000u) << "every tick taken while the interface stalled";
        EXPECT_TRUE(r.lateRuns.empty());
        EXPECT_EQ(ChartCount(), before) << "nothing reached the chart yet";
    });
    hb.Step([this] { hb.Advance(17); });  // the next frame takes the values
    hb.Step([&] {
        EXPECT_EQ(ChartCount(), limit) << "the newest values, as many as the history keeps";
        MoveTo(683, 511);
        hb.Advance(100);
    });
    std::vector<double> xs;
    hb.Step([this] { RightClickAt(933, 261); });  // stopping hands the last values over
    hb.Step([&] {
        xs = History(*dlg->View().m_pScope, 0);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    const auto lines = Lines(Read(path));
    ASSERT_EQ(lines.size(), 5117u);
    const std::vector<double> fileXs = Column(lines, 0);
    EXPECT_EQ(xs, std::vector<double>(fileXs.end() - limit, fileXs.end()));
}

// The chart gets exactly the values written, in order, however many the
// sampler wrote between two frames.
TEST_F(SamplingTest, TheChartGetsExactlyTheWrittenValues) {
    const std::string path = dir + "/exact.txt";
    StartRecording("1", path);
    for (int i = 0; i < 40; ++i) {
        hb.Step([this, i] {
            MoveTo(700 + 11 * i, 500 - 7 * i);
            hb.Advance(1 + i % 5);
        });
    }
    std::vector<double> xs, ys;
    hb.Step([this] { RightClickAt(933, 261); });  // stopping hands the last values over too
    hb.Step([&] {
        xs = History(*dlg->View().m_pScope, 0);
        ys = History(*dlg->View().m_pScope, 1);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    const auto lines = Lines(Read(path));
    ASSERT_EQ(lines.size(), 120u);  // 1 + 2 + 3 + 4 + 5, eight times
    xs.erase(xs.begin());            // the 0.0 every history starts with
    ys.erase(ys.begin());
    EXPECT_EQ(xs, Column(lines, 0));
    EXPECT_EQ(ys, Column(lines, 1));

}

// The chart is fed in whole periods, at most once a display frame and at
// most 30 times a second: the values written reach it only when the
// hand-over timer ticks.
TEST_F(SamplingTest, TheChartIsFedInWholePeriodsAtMostThirtyTimesASecond) {
    const struct {
        const char* period;
        int everyMs;
    } cases[] = {{"1", 34}, {"10", 40}, {"16", 48}, {"50", 50}};
    std::vector<std::vector<int>> fedAt(std::size(cases));  // ms into the watch
    for (size_t i = 0; i < std::size(cases); ++i) {
        StartRecording(cases[i].period, dir + "/rate_" + cases[i].period + ".txt");
        // The pointer moves every millisecond, so every line's X differs
        // and the chart's newest value tells when it was fed. A step a
        // millisecond: the interface takes its timers between steps.
        auto newest = std::make_shared<double>();
        for (int ms = 1; ms <= 160; ++ms) {
            hb.Step([this, ms, newest, &fed = fedAt[i]] {
                const double now = dlg->View().m_pScope->m_pChannels[0].dValue;
                if (ms > 1 && now != *newest) fed.push_back(ms);
                *newest = now;
                MoveTo(600 + ms, 500);
                hb.Advance(1);
            });
        }
        hb.Step([this] { RightClickAt(933, 261); });
    }
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].period);
        ASSERT_GE(fedAt[i].size(), 3u);
        EXPECT_EQ(fedAt[i][1] - fedAt[i][0], cases[i].everyMs);
        EXPECT_EQ(fedAt[i][2] - fedAt[i][1], cases[i].everyMs);
    }
}

// The whole program stops (Busy: every thread is late): a tick under a second
// late is taken with every missed deadline and recorded as a late run; a gap
// over a second is skipped and recorded.
TEST_F(SamplingTest, LateTicksAndGapsAreTakenAndRecorded) {
    const std::string path = dir + "/record.txt";
    StartRecording("50", path);
    hb.Step([this] { hb.Advance(100); });  // lines 1, 2
    hb.Step([this] { hb.Busy(170); });     // 150 late by 120: lines 3-5
    hb.Step([this] { hb.Advance(130); });  // 300, 350, 400: lines 6-8
    hb.Step([this] { hb.Busy(2520); });    // 450 .. 2900 passed: one line
    hb.Step([this] { hb.Advance(100); });  // 2950, 3000
    SamplingRecord r;
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] {
        r = recorder.LastRecording().sampling;
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)).size(), 11u);
    EXPECT_EQ(r.periodMs, 50);
    EXPECT_EQ(r.lines, 11u);
    EXPECT_EQ(r.lateRuns, (std::vector<qp::LateRun>{{3, 2, 120.0}}));
    EXPECT_EQ(r.skips, (std::vector<qp::SkippedTicks>{{8, 49}}));  // 450 .. 2850; 2900 is written
}

// The window moves during a recording: each line is the cursor minus the
// client origin of its moment, whether the tool moved the window itself or a
// window manager moved it and tells of it only later (an Alt+drag).
enum class Mover { Tool, SilentWindowManager };

class MovedWindowTest : public SamplingTest, public ::testing::WithParamInterface<Mover> {};

TEST_P(MovedWindowTest, MapsWithTheOriginOfEachMoment) {
    const std::string path = dir + "/moved.txt";
    StartRecording("50", path);
    POINT cursor{}, before{};
    hb.Step([&] {
        cursor = Screen(1058, 136);
        hb.MoveCursor(cursor);
        hb.Advance(100);
    });
    hb.Step([&] {
        before = Screen(0, 0);
        CRect r;
        dlg->GetWindowRect(&r);
        if (GetParam() == Mover::Tool)
            dlg->MoveWindow(r.left - 125, r.top + 250, r.Width(), r.Height());
        else
            hb.MoveByWindowManager(dlg->m_hWnd->backendId, POINT{r.left - 125, r.top + 250}, false);
        hb.Advance(100);
    });
    StopAndEnd();
    RunAndDestroy();
    auto line = [](int x, int y) {
        CString s;
        s.Format("%f\t%f", GridX(x), GridY(y));
        return s.str();
    };
    const std::string a = line(cursor.x - before.x, cursor.y - before.y);
    const std::string b = line(cursor.x - (before.x - 125), cursor.y - (before.y + 250));
    EXPECT_EQ(a, "0.500000\t0.500000");
    EXPECT_EQ(b, "1.000000\t1.500000");
    EXPECT_EQ(Lines(Read(path)), (std::vector<std::string>{a, a, b, b}));
}

INSTANTIATE_TEST_SUITE_P(Movers, MovedWindowTest, ::testing::Values(Mover::Tool, Mover::SilentWindowManager),
                         [](const ::testing::TestParamInfo<Mover>& info) {
                             return info.param == Mover::Tool ? "ByTheTool" : "ByASilentWindowManager";
                         });

// The display goes away on the sampling thread's side first: the tool ends
// the way a lost display always ends it, with every line written.
TEST_F(SamplingTest, ADisplayLostOnTheSamplingSideEndsTheToolWithEveryLine) {
    const std::string path = dir + "/lost.txt";
    StartRecording("50", path, 1058, 136);
    hb.Step([this] { hb.Advance(150); });
    hb.Step([this] {
        hb.LoseSamplingDisplay();
        hb.Advance(200);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
    EXPECT_EQ(Lines(Read(path)), std::vector<std::string>(3, "0.500000\t0.500000"));
}
