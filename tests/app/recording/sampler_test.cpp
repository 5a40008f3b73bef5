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

#include "app/common/grid_units.h"
#include "app/recording/sampler.h"
#include "platform/backend/virtual_clock.h"
#include "../steady_source.h"

namespace {

using namespace qp;

// A sink that keeps the lines, and fails a write that would pass a given
// number of lines, as the writer does: none of its lines are kept.
struct Sink {
    std::vector<std::string> lines;  // written on the sampling thread, read after Stop
    std::vector<std::int64_t> writes;  // lines per write, in order
    size_t failFrom = SIZE_MAX;
    int error = ENOSPC;
    Sampler::LineSink Fn() {
        return [this](std::string_view line, std::int64_t copies) -> SampleWriter::Error {
            if (lines.size() + static_cast<size_t>(copies) > failFrom)
                return SampleFileError::FromErrno(error, "sink");
            lines.insert(lines.end(), static_cast<size_t>(copies), std::string(line));
            writes.push_back(copies);
            return std::nullopt;
        };
    }
};

// A line as the sampler hands it to the writer, which ends it.
std::string Line(double x, double y) {
    CString s;
    s.Format("%f\t%f", x, y);
    return s.str();
}

SamplingPlan Plan(double anchor, double period, double start, size_t queue, std::int64_t firstLine = 1,
                  std::uint64_t lineLimit = 0) {
    return SamplingPlan{anchor, period, start, queue, firstLine, lineLimit};
}

class SamplerTest : public ::testing::Test {
protected:
    backend::VirtualClock clock;
    std::unique_ptr<backend::SamplingSource> source = backend::CreateVirtualSamplingSource(clock);
    Sampler sampler{*source};
    Sink sink;

    // Recording at `period` from `start`, deadlines at anchor + k * period.
    void Start(double anchor, double period, double start, size_t queue = 4096, std::int64_t firstLine = 1) {
        clock.AdvanceTo(start);
        sampler.Start(sink.Fn(), Plan(anchor, period, start, queue, firstLine));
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
        s.Start(k.Fn(), Plan(c.anchor, c.period, c.start, 16));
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
    // The third line is the first mapped with the new place.
    EXPECT_EQ(r.windowMoves, (std::vector<WindowMove>{{3, {225, 50}}}));
    EXPECT_EQ(r.windowMoveCount, 1u);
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
    const SamplingRecord r = sampler.Stop(40);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{Line(0.5, 0.5), Line(0.5, 0.5), Line(0, 0.5), Line(0, 0.5)}));
    EXPECT_EQ(r.windowMoves, (std::vector<WindowMove>{{3, {225, 50}}}));
}

// Window moves: one published before the first reading is listed at the
// first line; a late tick's catch-up lines share one reading, so its move
// is at the first of them; a move and a move back are two; past the cap
// they are counted, and a snapshot hands the list over from where it ended.
TEST_F(SamplerTest, WindowMovesAreListedAtTheFirstLineMappedWithTheNewPlace) {
    sampler.PublishClientOrigin(POINT{10, 20}, POINT{0, 0});
    SamplingPlan plan = Plan(0, 10, 0, 4096, 101);
    plan.maxListed = 3;
    sampler.Start(sink.Fn(), plan);
    sampler.PublishClientOrigin(POINT{11, 20}, POINT{0, 0});  // before the first reading
    clock.AdvanceTo(20);                                      // lines 101, 102
    sampler.PublishClientOrigin(POINT{11, 25}, POINT{0, 0});
    clock.JumpTo(45);                                         // 103 late, 104 caught up: one reading
    const SamplingRecord first = sampler.Snapshot();
    sampler.PublishClientOrigin(POINT{11, 20}, POINT{0, 0});  // back again
    clock.AdvanceTo(60);                                      // lines 105, 106
    sampler.PublishClientOrigin(POINT{-500, 20}, POINT{0, 0});
    clock.AdvanceTo(70);                                      // line 107: past the cap
    const SamplingRecord tail = sampler.Snapshot(0, 0, 0, 2);
    const SamplingRecord r = sampler.Stop(70);
    EXPECT_EQ(first.windowMoves, (std::vector<WindowMove>{{101, {11, 20}}, {103, {11, 25}}}));
    EXPECT_EQ(r.windowMoves, (std::vector<WindowMove>{{101, {11, 20}}, {103, {11, 25}}, {105, {11, 20}}}));
    EXPECT_EQ(r.windowMoveCount, 4u);
    EXPECT_EQ(tail.windowMoves, (std::vector<WindowMove>{{105, {11, 20}}}));
}

// A tick less than a second late: every deadline passed gets its line at
// once, the lines whose next deadline had come are a late run, numbered in
// lines of the file (here the recording's first line is the file's 11th).
TEST_F(SamplerTest, ALateTickIsTakenWithEveryMissedDeadlineAndRecordedAsALateRun) {
    Start(0, 50, 0, 4096, 11);
    clock.AdvanceTo(100);   // lines 1, 2
    clock.JumpTo(260);      // deadlines 150, 200, 250 passed: 150 is 110 ms late
    clock.AdvanceTo(300);   // on time again
    clock.JumpTo(380);      // 350 is 30 ms late: late, but no deadline missed
    clock.AdvanceTo(400);
    const SamplingRecord r = sampler.Stop(400);
    EXPECT_EQ(r.lines, 8u);  // 50 .. 400
    EXPECT_EQ(r.firstLine, 11);
    // The lines of 150 and 200: the recording's 3rd and 4th.
    EXPECT_EQ(r.lateRuns, (std::vector<qp::LateRun>{{13, 2, 110.0}}));
    EXPECT_TRUE(r.skips.empty());
}

// The lines of one reading go out in one write: all of them, or none when
// the write fails.
TEST_F(SamplerTest, ALateTicksLinesAreOneWriteThatFailsWhole) {
    Start(0, 50, 0);
    clock.AdvanceTo(100);
    clock.JumpTo(260);
    clock.AdvanceTo(300);
    SamplingRecord r = sampler.Stop(300);
    EXPECT_EQ(sink.writes, (std::vector<std::int64_t>{1, 1, 3, 1}));
    EXPECT_EQ(r.lines, 6u);
    std::vector<SampleValues> taken;
    sampler.Take(taken);
    EXPECT_EQ(taken.size(), 6u);

    taken.clear();
    sink = Sink{};
    sink.failFrom = 4;  // the catch-up write would pass it
    Start(0, 50, 300);
    clock.AdvanceTo(400);
    clock.JumpTo(560);
    EXPECT_TRUE(sampler.Ended());
    sampler.Take(taken);
    EXPECT_EQ(taken.size(), 2u) << "the chart never gets a value whose line failed";
    r = sampler.Stop(560);
    EXPECT_EQ(r.end, SamplingEnd::WriteFailed);
    EXPECT_EQ(r.lines, 2u);
    EXPECT_EQ(sink.lines.size(), 2u);
}

// More than a second late (a suspended machine): the deadlines passed are
// dropped but the last, and the skip says after which line of the file and
// how many (the recording's first line is the file's 4th).
TEST_F(SamplerTest, AGapOverOneSecondIsSkippedAndRecorded) {
    clock.SetPointer(POINT{933, 261});
    Start(0, 10, 0, 4096, 4);
    clock.AdvanceTo(30);     // lines 1-3
    clock.JumpTo(5035);      // deadlines 40 .. 5030 passed: 500 of them
    clock.AdvanceTo(5050);   // 5040, 5050
    const SamplingRecord r = sampler.Stop(5050);
    EXPECT_EQ(r.skips, (std::vector<qp::SkippedTicks>{{6, 499}}));
    EXPECT_TRUE(r.lateRuns.empty());
    EXPECT_EQ(r.lines, 6u);
    EXPECT_EQ(sink.lines.size(), 6u);
}

// The timing figures of a recording at 10 ms with a stall and a skip, by
// hand. Deadlines 10 .. 60 on time; at 94 one reading for 70, 80, 90 (24,
// 14 and 4 ms late: two late lines, one late run); 100 on time; the machine
// away until 1610: one reading for 1610 (the skip drops 110 .. 1600, 150
// ticks), 0 ms late; 1620 on time.
//   lines 12, readings 10, deadlines 10 .. 1620: 10 / 1.62 s = 6.173 a second
//   on time (under 5 ms late): all but 70 and 80, 10 of 12 = 0.8333
//   lateness: nine lines at 0 (bin edge 0.01), 4, 14, 24 (edge 25)
TEST_F(SamplerTest, TimingFiguresOfAStallAndASkip) {
    Start(0, 10, 0);
    clock.AdvanceTo(60);
    clock.JumpTo(94);
    clock.AdvanceTo(100);
    clock.JumpTo(1610);
    clock.AdvanceTo(1620);
    const SamplingRecord r = sampler.Stop(1620);
    ASSERT_EQ(r.lines, 12u);
    const qp::TimingFigures f = r.timing.Figures();
    EXPECT_EQ(f.lines, 12u);
    EXPECT_EQ(f.readings, 10u);
    EXPECT_DOUBLE_EQ(f.readingsPerSecond, 6.173);
    EXPECT_DOUBLE_EQ(f.onTimeShare, 0.8333);
    EXPECT_DOUBLE_EQ(f.lateMsP50, 0.01);
    EXPECT_DOUBLE_EQ(f.lateMsP99, 25.0);
    EXPECT_DOUBLE_EQ(f.lateMsMax, 25.0);
    EXPECT_DOUBLE_EQ(f.queryMsP99, 0.01) << "a virtual query takes no time";
    EXPECT_EQ(f.lateRuns, 1u);
    EXPECT_EQ(f.lateLines, 2u);
    EXPECT_EQ(f.skips, 1u);
    EXPECT_EQ(f.skippedTicks, 150u);
    EXPECT_EQ(r.lateRuns, (std::vector<qp::LateRun>{{7, 2, 24.0}}));
    EXPECT_EQ(r.skips, (std::vector<qp::SkippedTicks>{{10, 150}}));
}

// Past the list cap (two here) late runs and skips are counted but not
// listed; a snapshot hands over the lists from where the last one ended.
TEST_F(SamplerTest, PastTheListCapRunsAndSkipsAreCountedNotListed) {
    clock.AdvanceTo(0);
    SamplingPlan plan = Plan(0, 10, 0, 4096);
    plan.maxListed = 2;
    sampler.Start(sink.Fn(), plan);
    double t = 0;
    for (int i = 0; i < 3; ++i) {  // three late runs of one line: 10 late by 15
        clock.AdvanceTo(t = 30 + i * 100);
        clock.JumpTo(t + 25);
    }
    for (int i = 0; i < 3; ++i) {  // three skips of 199 ticks
        clock.AdvanceTo(t = 330 + i * 3000);
        clock.JumpTo(t += 2005);
    }
    const SamplingRecord tail = sampler.Snapshot(1, 1);
    const SamplingRecord r = sampler.Stop(t);
    const qp::TimingFigures f = r.timing.Figures();
    EXPECT_EQ(r.lateRuns.size(), 2u);
    EXPECT_EQ(r.skips.size(), 2u);
    EXPECT_EQ(f.lateRuns, 3u);
    EXPECT_EQ(f.lateLines, 3u);
    EXPECT_EQ(f.skips, 3u);
    EXPECT_EQ(f.skippedTicks, 3u * 199u);
    EXPECT_EQ(tail.lateRuns, std::vector<qp::LateRun>(r.lateRuns.begin() + 1, r.lateRuns.end()));
    EXPECT_EQ(tail.skips, std::vector<qp::SkippedTicks>(r.skips.begin() + 1, r.skips.end()));
    EXPECT_EQ(tail.timing.Figures().skips, 3u);
}

// Button changes past the cap (two here) are counted, not listed; the state
// at the start is no change; a snapshot hands the list over from where the
// last one ended.
TEST_F(SamplerTest, PastTheListCapButtonChangesAreCountedNotListed) {
    clock.AdvanceTo(0);
    clock.SetButtons(0b100);
    SamplingPlan plan = Plan(0, 10, 0, 4096);
    plan.maxListed = 2;
    sampler.Start(sink.Fn(), plan);
    clock.AdvanceTo(10);                    // line 1: right held
    const SamplingRecord none = sampler.Snapshot();
    for (unsigned mask : {0b000u, 0b011u}) {  // lines 2, 3: right up; left and middle down
        clock.SetButtons(mask);
        clock.AdvanceTo(clock.Now() + 10);
    }
    const SamplingRecord tail = sampler.Snapshot(1, 0, 1);
    const SamplingRecord r = sampler.Stop(clock.Now());
    EXPECT_EQ(none.buttonsAtStart, 0b100u);
    EXPECT_TRUE(none.buttonChanges.empty());
    EXPECT_EQ(r.buttonsAtStart, 0b100u);
    EXPECT_EQ(r.buttonChanges, (std::vector<ButtonChange>{{2, 2, false}, {3, 0, true}}));
    EXPECT_EQ(r.buttonChangeCount, 3u);
    EXPECT_EQ(tail.buttonChanges, (std::vector<ButtonChange>{{3, 0, true}}));
    EXPECT_EQ(sampler.Buttons(), 0b011u);
}

// Each value comes with the moment its pointer reading was taken: on the
// virtual clock, exactly its deadline; the catch-up lines of a late tick
// share the late reading.
TEST_F(SamplerTest, TheQueueHandsOverExactlyTheWrittenValuesAndStaysBounded) {
    Start(0, 1, 0, 100);
    std::vector<SampleValues> taken;
    std::vector<SampleValues> written;
    for (int t = 1; t <= 40; ++t) {
        clock.SetPointer(POINT{933 + t, 261 - t});
        clock.AdvanceTo(t);
        written.push_back(SampleValues{GridX(933 + t), GridY(261 - t), double(t)});
        if (t % 7 == 0) {  // taken at its own pace
            EXPECT_EQ(sampler.Take(taken), 0u);
        }
    }
    EXPECT_EQ(sampler.Take(taken), 0u);
    EXPECT_EQ(taken, written);

    // An interface away for a long time: the queue keeps the newest 100.
    clock.AdvanceTo(40 + 5000);
    taken.clear();
    EXPECT_EQ(sampler.Take(taken), 4900u);
    EXPECT_EQ(taken.size(), 100u);

    clock.JumpTo(5043.5);  // the deadlines 5041 .. 5043 passed, all read at 5043.5
    taken.clear();
    sampler.Take(taken);
    ASSERT_EQ(taken.size(), 3u);
    for (const SampleValues& v : taken) EXPECT_EQ(v.readMs, 5043.5);
    const SamplingRecord r = sampler.Stop(5043.5);
    EXPECT_EQ(r.lines, 5043u);
    EXPECT_EQ(sink.lines.size(), 5043u);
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
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->osError, EFBIG) << "the writer's own error, as it gave it";
    EXPECT_EQ(r.error->kind, SampleFileError::Kind::NoSpace);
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

// A recording of fixed length ends by itself at its last line, also when a
// late tick's catch-up lines would go past it.
TEST_F(SamplerTest, ALineLimitEndsTheRecordingByItselfAtItsLastLine) {
    clock.AdvanceTo(0);
    sampler.Start(sink.Fn(), Plan(0, 10, 0, 16, 1, 5));
    clock.AdvanceTo(20);  // lines 1, 2
    clock.JumpTo(65);     // 30 .. 60 passed: 3 of them written, the limit reached
    EXPECT_TRUE(sampler.Ended());
    clock.AdvanceTo(100);
    const SamplingRecord r = sampler.Stop(100);
    EXPECT_EQ(r.end, SamplingEnd::LineLimit);
    EXPECT_EQ(r.lines, 5u);
    EXPECT_EQ(sink.lines.size(), 5u);
}

// One recording ends where the next begins: a stop and a start at the same
// moment lose no deadline and write none twice.
TEST_F(SamplerTest, AStopAndAStartAtOneMomentShareNoDeadline) {
    Start(0, 10, 0);
    clock.AdvanceTo(55);
    EXPECT_EQ(sampler.Stop(55).lines, 5u);
    sampler.Start(sink.Fn(), Plan(0, 10, 55, 16));
    clock.AdvanceTo(100);
    const SamplingRecord r = sampler.Stop(100);
    EXPECT_EQ(r.startDeadlineMs, 60);
    EXPECT_EQ(r.lines, 5u);
    EXPECT_EQ(sink.lines.size(), 10u);
}

namespace {

// Real time for a real thread: the monotonic clock and a pointer that the
// test thread moves while the sampler reads it.
class SteadySource : public SteadyClockSource {
public:
    bool QueryPointer(POINT& screen, std::optional<POINT>&, unsigned&) override {
        const int x = m_x.load();
        screen = POINT{x, x};
        return true;
    }
    std::atomic<int> m_x{0};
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
        sampler.Start(sink.Fn(), Plan(now, 1, now, 1 << 20));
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
