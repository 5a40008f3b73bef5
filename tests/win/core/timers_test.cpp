// Timers: absolute schedule without drift, restart with a new period, late
// and missed ticks, clamping of the period, ending with the window, and
// delivery inside nested loops.
#include <cmath>

#include "platform/win/core/timers.h"
#include "win/window_test_util.h"

namespace {

class TimerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.m_onMessage = [this](UINT m, WPARAM wp, LPARAM, LRESULT&) {
            if (m == WM_TIMER) ticks.push_back({static_cast<UINT_PTR>(wp), hb.NowMs()});
            if (m == WM_TIMER && onTick) onTick(static_cast<UINT_PTR>(wp));
            return false;
        };
        ASSERT_TRUE(w.Create(kTopStyle, RECT{0, 0, 200, 100}));
        Pump();
    }
    void Run(double ms) {
        hb.Advance(ms);
        Pump();
    }
    std::vector<double> TimesOf(UINT_PTR id) const {
        std::vector<double> out;
        for (auto& t : ticks)
            if (t.first == id) out.push_back(t.second);
        return out;
    }

    std::vector<std::pair<UINT_PTR, double>> ticks;
    std::function<void(UINT_PTR)> onTick;
    Probe w{"w", nullptr};
};

TEST_F(TimerTest, TicksEveryPeriodWithoutDriftOverTenThousandTicks) {
    w.SetTimer(1000, 7);
    Run(70000);
    std::vector<double> t = TimesOf(1000);
    ASSERT_EQ(t.size(), 10000u);
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_EQ(t[i], 7.0 * (i + 1)) << "tick " << i;
    EXPECT_EQ(GetTickCount(), 70000u);
}

TEST_F(TimerTest, SettingTheSameIdRestartsWithTheNewPeriodFromThatMoment) {
    w.SetTimer(1000, 50);
    Run(120);  // ticks at 50 and 100
    w.SetTimer(1000, 20);
    Run(70);  // now 190: ticks at 140, 160, 180
    EXPECT_EQ(TimesOf(1000), (std::vector<double>{50, 100, 140, 160, 180}));
}

TEST_F(TimerTest, TimersKeepTheirOwnSchedules) {
    w.SetTimer(1, 30);
    w.SetTimer(2, 45);
    Run(100);
    EXPECT_EQ(TimesOf(1), (std::vector<double>{30, 60, 90}));
    EXPECT_EQ(TimesOf(2), (std::vector<double>{45, 90}));
    EXPECT_TRUE(w.KillTimer(1));
    EXPECT_FALSE(w.KillTimer(1));
    Run(100);
    EXPECT_EQ(TimesOf(1).size(), 3u);
    EXPECT_EQ(TimesOf(2).size(), 4u);
}

TEST_F(TimerTest, MissedTicksAreSkippedNotQueued) {
    w.SetTimer(1000, 50);
    bool busyOnce = true;
    onTick = [&](UINT_PTR) {
        if (busyOnce) hb.Busy(170);  // the first tick's handler takes 170 ms
        busyOnce = false;
    };
    Run(400);
    // 100, 150 and 200 passed while busy: one late tick at 220, then the
    // schedule goes on at 250.
    EXPECT_EQ(TimesOf(1000), (std::vector<double>{50, 220, 250, 300, 350, 400}));
}

TEST_F(TimerTest, PeriodIsClampedIntoOneMillisecondTo2To31Minus1) {
    w.SetTimer(1, 0);
    Run(5);
    EXPECT_EQ(TimesOf(1), (std::vector<double>{1, 2, 3, 4, 5}));
    w.KillTimer(1);

    ticks.clear();
    double start = hb.NowMs();
    w.SetTimer(2, 4294967291u);  // "-5" read as unsigned
    Run(2147483646.0);
    EXPECT_TRUE(TimesOf(2).empty());
    Run(1);
    EXPECT_EQ(TimesOf(2), (std::vector<double>{start + 2147483647.0}));
}

TEST_F(TimerTest, TimersEndWithTheirWindow) {
    Probe other("other", nullptr);
    ASSERT_TRUE(other.Create(kTopStyle, RECT{0, 200, 100, 300}));
    other.SetTimer(5, 10);
    w.SetTimer(1, 10);
    other.DestroyWindow();
    // Only the live window's timer is left to wake the loop for.
    EXPECT_EQ(win::NextTimerDue(), hb.NowMs() + 10);
    w.DestroyWindow();
    EXPECT_LT(win::NextTimerDue(), 0);
    EXPECT_EQ(w.SetTimer(1, 10), 0u) << "no timers for a window that is gone";
}

TEST_F(TimerTest, NestedLoopsKeepDeliveringEveryWindowsTimers) {
    w.SetTimer(1000, 50);
    bool done = false;
    int ticksInside = 0;
    hb.Step([&] { hb.Advance(500); });
    hb.Step([&] {
        ticksInside = static_cast<int>(TimesOf(1000).size());
        done = true;
    });
    win::RunModalLoop(done);
    EXPECT_EQ(ticksInside, 10);
}

}  // namespace
