// The virtual clock's suspend: time moves on with every thread frozen, so a
// thread busy with its tick finishes it before the machine sleeps, and a
// waiting thread wakes once, after the jump, late by the suspend's length.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/backend/virtual_clock.h"

namespace {

using backend::VirtualClock;

// A thread that takes deadlines every 10 ms from 10 on and notes the time it
// saw at each; while busy with the first tick it dawdles (real time), during
// which the clock must not move.
struct Ticker {
    VirtualClock& clock;
    std::vector<double> seen;  // read after join
    std::thread thread;
    explicit Ticker(VirtualClock& c, int ticks) : clock(c) {
        clock.Attach();
        thread = std::thread([this, ticks] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            seen.push_back(clock.Now());  // busy before its first wait
            for (int k = 1; k <= ticks; ++k) {
                clock.WaitUntil(10.0 * k);
                seen.push_back(clock.Now());
            }
            clock.Detach();
        });
    }
};

TEST(VirtualClock, ASuspendWaitsForBusyThreadsThenJumpsWithEveryThreadFrozen) {
    VirtualClock clock;
    Ticker ticker(clock, 3);
    clock.Suspend(5000);  // while the thread is still busy before its first wait
    EXPECT_EQ(clock.Now(), 5000);
    clock.AdvanceTo(5030);
    ticker.thread.join();
    // Busy at 0; the first deadline (10) seen at the wake-up; the next two
    // passed during the suspend and come at once, late.
    EXPECT_EQ(ticker.seen, (std::vector<double>{0, 5000, 5000, 5000}));
}

TEST(HeadlessBackend, ASuspendMovesTheInterfaceClockAndTheSamplingClockAlike) {
    backend::HeadlessBackend hb;
    auto source = hb.CreateSamplingSource(0);
    hb.Suspend(60000);
    EXPECT_EQ(hb.NowMs(), 60000);
    EXPECT_EQ(source->NowMs(), 60000);
    EXPECT_TRUE(source->WaitUntil(10)) << "a deadline passed during the suspend";
}

}  // namespace
