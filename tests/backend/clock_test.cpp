// The backend's clock and the real sampling source's wait (a timerfd on the
// source's clock, which Wake re-arms to fire at once). The source is made without a
// display when none is set: its clock and wait work all the same.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <thread>

#include "platform/backend/clock.h"
#include "platform/backend/x11_sampling.h"

namespace {

using backend::Clock;

double WallMs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The backend's clock is the one that goes on counting during a suspend.
TEST(BackendClock, CountsSuspendedTime) { EXPECT_EQ(Clock().Id(), CLOCK_BOOTTIME); }

TEST(BackendClock, MillisecondsFromItsStartMapToTheClockAndToUtc) {
    for (clockid_t id : {CLOCK_BOOTTIME, CLOCK_MONOTONIC}) {
        const Clock clock(id);
        const double now = clock.NowMs();
        EXPECT_GE(now, 0.0);
        EXPECT_LT(now, 1000.0);
        // At: the clock's absolute time of a moment, back to the same moment.
        timespec at = clock.At(now + 250.5);
        timespec here;
        clock_gettime(id, &here);
        const double ahead = static_cast<double>(at.tv_sec - here.tv_sec) * 1000.0 +
                             static_cast<double>(at.tv_nsec - here.tv_nsec) / 1e6;
        EXPECT_GT(ahead, 240.0);
        EXPECT_LE(ahead, 250.5);
        EXPECT_GE(at.tv_nsec, 0);
        EXPECT_LT(at.tv_nsec, 1000000000L);
        // UtcMs: a moment's wall-clock time; the start lies before now.
        const double wall = WallMs();
        EXPECT_NEAR(clock.UtcMs(clock.NowMs()), wall, 50.0);
        EXPECT_NEAR(clock.UtcMs(0) + clock.NowMs(), wall, 50.0);
    }
}

// The wait on the source's own clock, for the backend's clock and another:
// a deadline ends it no earlier than the deadline; a Wake ends it at once,
// before the deadline, also one that came before the wait began, and it
// wins over a deadline that has come as well.
TEST(X11SamplingSource, WaitsForAbsoluteDeadlinesOnItsClockAndWakesAtOnce) {
    for (clockid_t id : {CLOCK_BOOTTIME, CLOCK_MONOTONIC}) {
        SCOPED_TRACE(id == CLOCK_BOOTTIME ? "boottime" : "monotonic");
        const Clock clock(id);
        auto source = backend::detail::CreateX11SamplingSource(clock, 0);
        ASSERT_TRUE(source);
        EXPECT_NEAR(source->NowMs(), clock.NowMs(), 5.0) << "the source counts from the clock's start";

        for (double ahead : {0.3, 5.0, 20.0}) {
            const double deadline = source->NowMs() + ahead;
            EXPECT_TRUE(source->WaitUntil(deadline));
            EXPECT_GE(source->NowMs(), deadline) << "woke before a deadline " << ahead << " ms ahead";
        }
        EXPECT_TRUE(source->WaitUntil(source->NowMs() - 100)) << "a deadline passed already";

        source->Wake();
        EXPECT_FALSE(source->WaitUntil(source->NowMs() + 60000)) << "a Wake before the wait ends it";
        source->Wake();
        EXPECT_FALSE(source->WaitUntil(source->NowMs() - 1)) << "a Wake wins over a deadline that came";
        EXPECT_TRUE(source->WaitUntil(source->NowMs() + 1)) << "a Wake ends one wait only";

        std::thread waker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            source->Wake();
        });
        const double before = source->NowMs();
        EXPECT_FALSE(source->WaitUntil(before + 60000));
        EXPECT_LT(source->NowMs() - before, 30000.0);
        waker.join();
    }
}

// A recording's deadlines (ExpectPeriod) share one periodic timer when the
// period is a whole number of nanoseconds, and are armed one at a time when
// it is not: either way no wait ends before its deadline, whether the
// deadlines come one after another, some pass unasked (a late tick), a Wake
// breaks in or a deadline off the grid is asked for in between.
TEST(X11SamplingSource, WaitsForARecordingsDeadlinesNoEarlierThanEach) {
    const Clock clock;
    auto source = backend::detail::CreateX11SamplingSource(clock, 0);
    ASSERT_TRUE(source);
    for (double period : {2.0, 1.0 / 3.0}) {
        SCOPED_TRACE(period);
        const double anchor = source->NowMs() + 1.0;
        source->ExpectPeriod(anchor, period);
        auto at = [&](std::int64_t k) { return anchor + static_cast<double>(k) * period; };
        auto waitFor = [&](double deadline, const char* what) {
            EXPECT_TRUE(source->WaitUntil(deadline)) << what;
            EXPECT_GE(source->NowMs(), deadline) << what;
        };
        std::int64_t k = 1;
        for (; k <= 5; ++k) waitFor(at(k), "one after another");

        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        while (at(k) <= source->NowMs()) ++k;
        waitFor(at(k), "after deadlines passed unasked");
        waitFor(at(k + 1), "the next one");
        k += 2;

        source->Wake();
        EXPECT_FALSE(source->WaitUntil(at(k))) << "a Wake between ticks";
        waitFor(at(k), "the deadline after the Wake");
        waitFor(at(k) + period / 2, "a moment off the grid");
        waitFor(at(k + 2), "back on the grid");
        waitFor(at(k + 3), "and on");
    }
}

}  // namespace
