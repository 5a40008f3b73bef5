// The sampler on the virtual clock: deadlines, catch-up of late ticks, gaps,
// the hand-over queue, failures. The sampling thread is real; virtual time
// moves only when the test says, and stops at every deadline, so every
// figure here is exact.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "app/grid_units.h"
#include "app/sampler.h"
#include "platform/backend/virtual_clock.h"

namespace {

// A sink that keeps the lines, and fails from a given line on.
struct Sink {
    std::vector<std::string> lines;  // written on the sampling thread, read after Stop
    size_t failFrom = SIZE_MAX;
    int error = ENOSPC;
    Sampler::LineSink Fn() {
        return [this](const CString& line) -> int {
            if (lines.size() >= failFrom) return error;
            lines.push_back(line.str());
            return 0;
        };
    }
};

std::string Line(double x, double y) {
    CString s;
    s.Format("%f\t%f\n", x, y);
    return s.str();
}

class SamplerTest : public ::testing::Test {
protected:
    backend::VirtualClock clock;
    std::unique_ptr<backend::SamplingSource> source = backend::CreateVirtualSamplingSource(clock);
    Sampler sampler{*source};
    Sink sink;

    // Recording at `period` from `start`, deadlines at anchor + k * period.
    void Start(double anchor, double period, double start, size_t queue = 4096) {
        clock.AdvanceTo(start);
        sampler.Start(sink.Fn(), anchor, period, start, queue);
    }
};

}  // namespace

// First line: the first deadline after the start; last: the last at or
// before the stop.
TEST_F(SamplerTest, LinesFallOnTheDeadlinesBetweenStartAndStop) {
    struct Case {
        double anchor, period, start, stop;
        uint64_t lines;
        double firstDeadline;
    } cases[] = {
        {0, 50, 0, 50, 1, 50},       // one deadline in between
        {0, 50, 0, 49, 0, 50},       // none
        {0, 50, 50, 100, 1, 100},    // a start on a deadline takes the next
        {10, 20, 35, 250, 11, 50},   // 50, 70, ..., 250
        {0, 1, 0.5, 1000.5, 1000, 1},
    };
    for (const Case& c : cases) {
        backend::VirtualClock vc;
        auto src = backend::CreateVirtualSamplingSource(vc);
        Sampler s(*src);
        Sink k;
        vc.AdvanceTo(c.start);
        s.Start(k.Fn(), c.anchor, c.period, c.start, 16);
        vc.AdvanceTo(c.stop);
        const SamplingRecord r = s.Stop(c.stop);
        EXPECT_EQ(r.lines, c.lines) << "start " << c.start << " stop " << c.stop;
        EXPECT_EQ(k.lines.size(), c.lines);
        EXPECT_EQ(r.startDeadlineMs, c.firstDeadline);
        EXPECT_EQ(r.periodMs, c.period);
        EXPECT_EQ(r.end, SamplingEnd::Stopped);
        EXPECT_TRUE(r.lateRuns.empty());
        EXPECT_TRUE(r.skips.empty());
    }
}

TEST_F(SamplerTest, TheStartIsGivenInUtcAndTheLinesInGridUnitsOfTheOriginOfTheirMoment) {
    clock.SetPointer(POINT{1058 + 100, 136 + 50});
    sampler.PublishClientOrigin(POINT{100, 50}, POINT{99, 19});
    Start(0, 10, 0);
    clock.AdvanceTo(20);
    sampler.PublishClientOrigin(POINT{100 + 125, 50}, POINT{99 + 125, 19});  // the window moved right
    clock.AdvanceTo(40);
    const SamplingRecord r = sampler.Stop(40);
    EXPECT_EQ(r.startUtcMs, source->UtcMs(10));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{Line(0.5, 0.5), Line(0.5, 0.5), Line(0, 0.5), Line(0, 0.5)}));
}

// A source that follows the window gives its place with each reading: a move
// the interface has not been told of (a window manager's drag) still maps
// with the place of the moment, plus the client area's offset in the window.
TEST_F(SamplerTest, APlaceGivenWithTheReadingWinsOverTheOriginLastPublished) {
    clock.SetPointer(POINT{1058 + 100, 136 + 50});
    clock.SetWindowOrigin(POINT{99, 19});
    sampler.PublishClientOrigin(POINT{100, 50}, POINT{99, 19});
    Start(0, 10, 0);
    clock.AdvanceTo(20);
    clock.SetWindowOrigin(POINT{99 + 125, 19});  // moved; nothing published
    clock.AdvanceTo(40);
    sampler.Stop(40);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{Line(0.5, 0.5), Line(0.5, 0.5), Line(0, 0.5), Line(0, 0.5)}));
}

// A tick less than a second late: every deadline passed gets its line at
// once, the lines whose next deadline had come are a late run.
TEST_F(SamplerTest, ALateTickIsTakenWithEveryMissedDeadlineAndRecordedAsALateRun) {
    Start(0, 50, 0);
    clock.AdvanceTo(100);   // lines 1, 2
    clock.JumpTo(260);      // deadlines 150, 200, 250 passed: 150 is 110 ms late
    clock.AdvanceTo(300);   // on time again
    clock.JumpTo(380);      // 350 is 30 ms late: late, but no deadline missed
    clock.AdvanceTo(400);
    const SamplingRecord r = sampler.Stop(400);
    EXPECT_EQ(r.lines, 8u);  // 50 .. 400
    ASSERT_EQ(r.lateRuns.size(), 1u);
    EXPECT_EQ(r.lateRuns[0].firstLine, 3u);
    EXPECT_EQ(r.lateRuns[0].count, 2u);  // the lines of 150 and 200
    EXPECT_DOUBLE_EQ(r.lateRuns[0].maxLateMs, 110);
    EXPECT_TRUE(r.skips.empty());
}

// More than a second late (a suspended machine): the deadlines passed are
// dropped but the last, and the skip says after which line and how many.
TEST_F(SamplerTest, AGapOverOneSecondIsSkippedAndRecorded) {
    clock.SetPointer(POINT{933, 261});
    Start(0, 10, 0);
    clock.AdvanceTo(30);     // lines 1-3
    clock.JumpTo(5035);      // deadlines 40 .. 5030 passed: 500 of them
    clock.AdvanceTo(5050);   // 5040, 5050
    const SamplingRecord r = sampler.Stop(5050);
    ASSERT_EQ(r.skips.size(), 1u);
    EXPECT_EQ(r.skips[0].afterLine, 3u);
    EXPECT_EQ(r.skips[0].count, 499u);
    EXPECT_TRUE(r.lateRuns.empty());
    EXPECT_EQ(r.lines, 6u);
    EXPECT_EQ(sink.lines.size(), 6u);
}

TEST_F(SamplerTest, TheQueueHandsOverExactlyTheWrittenValuesAndStaysBounded) {
    Start(0, 1, 0, 100);
    std::vector<SampleValues> taken;
    std::vector<SampleValues> written;
    for (int t = 1; t <= 40; ++t) {
        clock.SetPointer(POINT{933 + t, 261 - t});
        clock.AdvanceTo(t);
        written.push_back(SampleValues{GridX(933 + t), GridY(261 - t)});
        if (t % 7 == 0) EXPECT_EQ(sampler.Take(taken), 0u);  // taken at its own pace
    }
    EXPECT_EQ(sampler.Take(taken), 0u);
    EXPECT_EQ(taken, written);

    // An interface away for a long time: the queue keeps the newest 100.
    clock.AdvanceTo(40 + 5000);
    taken.clear();
    EXPECT_EQ(sampler.Take(taken), 4900u);
    EXPECT_EQ(taken.size(), 100u);
    const SamplingRecord r = sampler.Stop(5040);
    EXPECT_EQ(r.lines, 5040u);
    EXPECT_EQ(sink.lines.size(), 5040u);
}

// A failed write or a lost display ends the thread by itself; the interface
// learns it as a value. The chart never gets the value of a failed line.
TEST_F(SamplerTest, AFailedWriteOrALostDisplayEndsTheRecordingAsAValue) {
    sink.failFrom = 3;
    sink.error = EFBIG;
    Start(0, 10, 0);
    clock.AdvanceTo(100);
    EXPECT_TRUE(sampler.Ended());
    std::vector<SampleValues> taken;
    sampler.Take(taken);
    EXPECT_EQ(taken.size(), 3u);
    SamplingRecord r = sampler.Stop(100);
    EXPECT_FALSE(sampler.Ended());
    EXPECT_EQ(r.end, SamplingEnd::WriteFailed);
    EXPECT_EQ(r.error, EFBIG);
    EXPECT_EQ(r.lines, 3u);

    sink = Sink{};
    Start(0, 10, 100);
    clock.AdvanceTo(130);
    clock.LoseDisplay();
    clock.AdvanceTo(200);
    EXPECT_TRUE(sampler.Ended());
    r = sampler.Stop(200);
    EXPECT_EQ(r.end, SamplingEnd::DisplayLost);
    EXPECT_EQ(r.lines, 3u);
    EXPECT_EQ(sink.lines.size(), 3u);
}

// One recording ends where the next begins: a stop and a start at the same
// moment lose no deadline and write none twice.
TEST_F(SamplerTest, AStopAndAStartAtOneMomentShareNoDeadline) {
    Start(0, 10, 0);
    clock.AdvanceTo(55);
    EXPECT_EQ(sampler.Stop(55).lines, 5u);
    sampler.Start(sink.Fn(), 0, 10, 55, 16);
    clock.AdvanceTo(100);
    const SamplingRecord r = sampler.Stop(100);
    EXPECT_EQ(r.startDeadlineMs, 60);
    EXPECT_EQ(r.lines, 5u);
    EXPECT_EQ(sink.lines.size(), 10u);
}

namespace {

// Real time for a real thread: the monotonic clock and a pointer that the
// test thread moves while the sampler reads it.
class SteadySource : public backend::SamplingSource {
public:
    double NowMs() override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    double UtcMs(double clockMs) override { return clockMs; }
    bool WaitUntil(double deadlineMs) override {
        const auto at = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(deadlineMs)));
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool woken = m_wake.wait_until(lock, at, [this] { return m_woken; });
        m_woken = false;
        return !woken;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_wake.notify_all();
    }
    bool QueryPointer(POINT& screen, std::optional<POINT>&) override {
        const int x = m_x.load();
        screen = POINT{x, x};
        return true;
    }
    std::atomic<int> m_x{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

}  // namespace

// The interface's side (taking values, publishing the origin, stopping)
// runs against a sampler on the real clock: no figure depends on timing,
// only that everything written is handed over once, in order. The
// ThreadSanitizer build runs this.
TEST(SamplerRealThread, EverythingWrittenIsHandedOverOnceInOrder) {
    SteadySource source;
    Sampler sampler(source);
    Sink sink;
    std::vector<SampleValues> taken;
    for (int recording = 0; recording < 3; ++recording) {
        const double now = source.NowMs();
        sampler.Start(sink.Fn(), now, 1, now, 1 << 20);
        for (int i = 0; i < 200; ++i) {
            source.m_x = i;
            sampler.PublishClientOrigin(POINT{i % 3, 0}, POINT{0, 0});
            if (i % 10 == 0) sampler.Take(taken);
            (void)sampler.Snapshot();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const SamplingRecord r = sampler.Stop(source.NowMs());
        EXPECT_EQ(r.end, SamplingEnd::Stopped);
        sampler.Take(taken);
    }
    ASSERT_EQ(taken.size(), sink.lines.size());
    for (size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(Line(taken[i].x, taken[i].y), sink.lines[i]) << "line " << i;
}
