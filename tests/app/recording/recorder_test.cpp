// The recorder without windows: the headless sampling source on a virtual
// clock, a window place given by the test. Its states and what it tells its
// listeners; the sidecar it keeps beside the target: recordings into one
// file, late and skipped ticks numbered in file lines, the period in force,
// a new period or target while recording, failed writes, a sidecar refused
// with the sample file, saves while recording and a stale entry, the
// sidecar switched off. Each sidecar test reads the JSON that lands on disk,
// with its own parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analysis/sample_reader.h"
#include "app/analysis/trajectories.h"
#include "app/common/utc_time.h"
#include "app/recording/recorder.h"
#include "file/failing_io.h"
#include "platform/backend/virtual_clock.h"
#include "../sidecar_json.h"
#include "temp_folder.h"

namespace {

using namespace qp;

using Json = nlohmann::json;
using qp::StopReason;

// What the listeners heard, in order.
struct Heard : RecorderListener {
    std::vector<std::string> notes;
    std::vector<RecordingEnd> ends;
    std::vector<int> periods;
    std::vector<RecordingRecord> stopped;
    void OnRecorderNote(const std::string& text) override { notes.push_back(text); }
    void OnRecordingStopped(const RecordingRecord& record) override { stopped.push_back(record); }
    void OnRecordingEnded(const RecordingEnd& end) override { ends.push_back(end); }
    void OnPeriodApplied(int periodMs) override { periods.push_back(periodMs); }
};

std::string Read(const std::string& path) { return ReadFile(path); }

size_t LineCount(const std::string& path) {
    const std::string text = Read(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

void WriteLinesFromBefore(const std::string& path, int n) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < n; ++i) out << "earlier " << i << "\r\n";
}

}  // namespace

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = folder.Path();
        recorder.UseSource(backend::CreateVirtualSamplingSource(clock));
        recorder.FollowWindow([this] { return place; });
        recorder.SetHandOverLimit(4096);
        recorder.AddListener(&heard);
        recorder.ApplyPeriod(50);
        PointAt(933, 261);
    }

    // The pointer over a client pixel of the followed window.
    void PointAt(int x, int y) { clock.SetPointer(POINT{place.clientOrigin.x + x, place.clientOrigin.y + y}); }
    // Lets `ms` of virtual time pass as the dialog does: the recorder polled
    // every 50 ms.
    void Advance(double ms) {
        const double end = clock.Now() + ms;
        while (clock.Now() < end) {
            clock.AdvanceTo(std::min(end, clock.Now() + 50));
            recorder.Poll();
        }
    }
    // The whole program stalls (the sampling thread too) for `ms`.
    void Stall(double ms) {
        clock.JumpTo(clock.Now() + ms);
        recorder.Poll();
    }
    void Choose(const std::string& path) {
        const TargetChoice choice = recorder.ChooseTarget(path);
        ASSERT_FALSE(choice.open) << choice.open->Message().str();
        ASSERT_FALSE(choice.oldClose);
    }
    // Start, let `ms` pass, stop and release the target (a right press twice).
    void RecordFor(double ms) {
        ASSERT_EQ(recorder.Start(), StartResult::Started);
        Advance(ms);
        EXPECT_FALSE(recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget));
    }

    std::string UtcAt(double clockMs) const { return qp::FormatUtc(std::llround(recorder.UtcMs(clockMs))); }
    // The entries follow each other without gap or overlap from the first
    // after `linesBefore`, and end at the file's last line.
    static void ExpectEveryLineAccountedFor(const Json& recordings, int64_t linesBefore, size_t fileLines) {
        int64_t next = linesBefore + 1;
        for (const Json& r : recordings) {
            EXPECT_EQ(r.at("FirstLine").get<int64_t>(), next) << r.dump();
            next = r.at("FirstLine").get<int64_t>() + r.at("LineCount").get<int64_t>();
        }
        EXPECT_EQ(next - 1, static_cast<int64_t>(fileLines)) << recordings.dump(1);
    }

    TempFolder folder{"recorder"};
    std::string dir;
    backend::VirtualClock clock;
    WindowPlace place{POINT{201, 202}, POINT{200, 180}, SIZE{1920, 1080}};
    Heard heard;
    Recorder recorder;  // after the clock: its sampler ends first
};

// ------------------------------------------------------------ states

// The states and what a start or a stop in each of them does; the status
// follows.
TEST_F(RecorderTest, StartsAndStopsAsItsStatesAllow) {
    const std::string path = dir + "/s.txt";
    EXPECT_EQ(recorder.Start(), StartResult::NoTarget);
    EXPECT_FALSE(recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget)) << "nothing to close";
    RecorderStatus s = recorder.Status();
    EXPECT_EQ(s.state, RecorderState::NoTarget);
    EXPECT_EQ(s.target, "");
    EXPECT_EQ(s.periodMs, 50);
    EXPECT_EQ(s.recording, 0);

    Choose(path);
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    EXPECT_EQ(recorder.Start(), StartResult::AlreadyRecording);
    Advance(100);
    s = recorder.Status();
    EXPECT_EQ(s.state, RecorderState::Recording);
    EXPECT_EQ(s.target, path);
    EXPECT_EQ(s.fileLines, 2);
    EXPECT_EQ(s.recording, 1);

    EXPECT_FALSE(recorder.Stop(StopReason::Closed, AfterStop::KeepTarget));
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    EXPECT_EQ(recorder.LastRecording().reason, StopReason::Closed);
    ASSERT_EQ(recorder.Start(), StartResult::Started) << "a kept target records again";
    Advance(50);
    EXPECT_FALSE(recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget));
    EXPECT_EQ(recorder.State(), RecorderState::NoTarget);
    const RecordingRecord last = recorder.LastRecording();
    EXPECT_EQ(last.number, 2);
    EXPECT_EQ(last.reason, StopReason::RightButton);
    EXPECT_EQ(last.target, path);
    EXPECT_EQ(last.sampling.firstLine, 3);
    EXPECT_EQ(last.sampling.lines, 1u);
    EXPECT_EQ(LineCount(path), 3u);
    EXPECT_TRUE(heard.ends.empty()) << "stops asked for are not told back";
}

// The period in force is kept within 1 .. 2^31 - 1 ms and told to the
// listeners; its deadlines fall on the moment it was applied + whole periods.
TEST_F(RecorderTest, AppliesThePeriodFromThatMoment) {
    struct Case { std::int64_t asked; int inForce; } cases[] = {
        {0, 1}, {-5, 1}, {20, 20}, {4294967291LL, 2147483647},
    };
    heard.periods.clear();
    for (const auto& c : cases) EXPECT_EQ(recorder.ApplyPeriod(c.asked), c.inForce) << c.asked;
    EXPECT_EQ(heard.periods, (std::vector<int>{1, 1, 20, 2147483647}));

    const std::string path = dir + "/p.txt";
    recorder.ApplyPeriod(20);  // at 0: ticks at 20, 40, ...
    Choose(path);
    Advance(30);
    ASSERT_EQ(recorder.Start(), StartResult::Started);  // at 30
    Advance(9);
    EXPECT_EQ(recorder.Status().fileLines, 0);
    Advance(1);  // 40
    EXPECT_EQ(recorder.Status().fileLines, 1);
    EXPECT_EQ(recorder.LastRecording().sampling.startDeadlineMs, 40);
}

// A recording of fixed length ends by itself at its last line: the target is
// released and the listeners hear why; the label stays in its record.
TEST_F(RecorderTest, ALineLimitEndsTheRecordingByItselfAndReleasesTheTarget) {
    const std::string path = dir + "/d.txt";
    Choose(path);
    StartOptions options;
    options.lineLimit = 3;
    options.label = "trial 3";
    ASSERT_EQ(recorder.Start(options), StartResult::Started);
    Advance(500);
    EXPECT_EQ(recorder.State(), RecorderState::NoTarget);
    ASSERT_EQ(heard.ends.size(), 1u);
    EXPECT_EQ(heard.ends[0].reason, StopReason::Duration);
    EXPECT_FALSE(heard.ends[0].error);
    EXPECT_EQ(heard.ends[0].fileLines, 3);
    EXPECT_EQ(heard.ends[0].recording, 1);
    EXPECT_EQ(recorder.LastRecording().label, "trial 3");
    EXPECT_EQ(LineCount(path), 3u);
    EXPECT_EQ(SidecarOf(path)["Recordings"][0]["StopReason"], "duration");
    EXPECT_EQ(SidecarOf(path)["Recordings"][0]["Label"], "trial 3");

    // A start may keep the target for the next recording.
    Choose(path);
    options.afterLimit = AfterStop::KeepTarget;
    options.label.reset();
    ASSERT_EQ(recorder.Start(options), StartResult::Started);
    Advance(500);
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    ASSERT_EQ(heard.ends.size(), 2u);
    EXPECT_EQ(heard.ends[1].reason, StopReason::Duration);
    EXPECT_EQ(LineCount(path), 6u);
    EXPECT_EQ(SidecarOf(path)["Recordings"][1]["Label"], nullptr);
}

// Each recording is numbered as its target's sidecar numbers it (as
// --measures prints it), after the entries the sidecar had; without a
// sidecar, from the target's choice. Every end is told, whatever ended it.
TEST_F(RecorderTest, RecordingsAreNumberedAsTheirSidecarNumbersThemAndEveryEndIsTold) {
    const std::string a = dir + "/a.txt", b = dir + "/b.txt", c = dir + "/c.txt";
    std::vector<int> entries;
    auto record = [&](const std::string& path, StopReason why) {
        Choose(path);
        ASSERT_EQ(recorder.Start(), StartResult::Started);
        entries.push_back(recorder.LastRecording().entry);
        Advance(100);
        recorder.Stop(why, AfterStop::ReleaseTarget);
    };
    record(a, StopReason::RightButton);
    record(a, StopReason::Command);
    record(b, StopReason::Closed);
    record(a, StopReason::Signal);
    recorder.SetSidecarEnabled(false);
    record(c, StopReason::Command);
    record(c, StopReason::Command);
    EXPECT_EQ(entries, (std::vector<int>{1, 2, 1, 3, 1, 1}));
    EXPECT_EQ(recorder.LastRecording().number, 6);
    EXPECT_EQ(SidecarOf(a)["Recordings"].size(), 3u);
    EXPECT_EQ(SidecarOf(a)["Recordings"][1]["StopReason"], "command");

    Choose(c);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(100);
    recorder.ApplyPeriod(20);  // the entry ends, the next begins
    EXPECT_EQ(recorder.LastRecording().entry, 2);
    recorder.Stop(StopReason::Command, AfterStop::KeepTarget);
    std::vector<std::string> reasons;
    for (const RecordingRecord& r : heard.stopped) reasons.push_back(qp::StopReasonText(r.reason));
    EXPECT_EQ(reasons, (std::vector<std::string>{"right button", "command", "closed", "signal", "command", "command",
                                                  "period changed", "command"}));
    EXPECT_EQ(heard.stopped[0].sampling.lines, 2u);
}

// An event is noted with the line of the first deadline at or after it,
// skipped deadlines left out; outside a recording it has none, and with no
// target it waits for the next one's sidecar.
TEST_F(RecorderTest, AnEventGetsTheLineOfTheFirstDeadlineAtOrAfterIt) {
    const std::string path = dir + "/ev.txt";
    EXPECT_EQ(recorder.NoteEvent("no target yet").value().line, std::nullopt);
    WriteLinesFromBefore(path, 3);
    Choose(path);
    const EventNote ready = recorder.NoteEvent("ready").value();
    EXPECT_EQ(ready.entry, std::nullopt);
    EXPECT_EQ(ready.line, std::nullopt);
    ASSERT_EQ(recorder.Start(), StartResult::Started);  // at 0: deadlines 50, 100, ... give lines 4, 5, ...
    struct Step {
        double at;
        int64_t line;
    };
    std::vector<Step> steps = {{20, 4}, {100, 5}, {101, 6}, {400, 11}};
    std::vector<EventNote> notes;
    for (const Step& step : steps) {
        Advance(step.at - clock.Now());
        notes.push_back(recorder.NoteEvent(std::to_string(step.at)).value());
    }
    Stall(2520);  // 450 .. 2850 skipped, 2900 taken as line 12
    clock.AdvanceTo(2921);
    steps.push_back({2921, 13});  // the deadline 2950
    notes.push_back(recorder.NoteEvent(std::nullopt).value());
    recorder.Stop(StopReason::Command, AfterStop::KeepTarget);
    EXPECT_EQ(recorder.NoteEvent("after").value().line, std::nullopt);

    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(notes[i].entry, 1) << steps[i].at;
        EXPECT_EQ(notes[i].line, steps[i].line) << steps[i].at;
        EXPECT_EQ(qp::FormatUtc(std::llround(notes[i].utcMs)), UtcAt(steps[i].at)) << steps[i].at;
    }
    const Json events = SidecarOf(path)["Events"];
    ASSERT_EQ(events.size(), 8u) << events.dump(1);
    EXPECT_EQ(events[0], Json::parse(R"({"DateTime": ")" + UtcAt(0) + R"(", "Recording": null, "Line": null,
                                         "Label": "no target yet"})"));
    EXPECT_EQ(events[1]["Label"], "ready");
    EXPECT_EQ(events[2], Json::parse(R"({"DateTime": ")" + UtcAt(20) + R"(", "Recording": 1, "Line": 4,
                                         "Label": "20.000000"})"));
    EXPECT_EQ(events[6]["Line"], 13);
    EXPECT_EQ(events[6]["Label"], nullptr);
    EXPECT_EQ(events[7]["Recording"], nullptr);
}

// The values written are handed over in order, each with the moment its
// pointer reading was taken; a stop hands over the last of them.
TEST_F(RecorderTest, HandsOverTheWrittenValuesWithTheirReadingTimes) {
    Choose(dir + "/v.txt");
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    PointAt(1058, 136);
    Advance(100);
    PointAt(683, 511);
    Advance(50);
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);
    std::vector<SampleValues> taken;
    EXPECT_EQ(recorder.Take(taken), 0u);
    EXPECT_EQ(taken, (std::vector<SampleValues>{{0.5, 0.5, 50}, {0.5, 0.5, 100}, {-1, -1, 150}}));
    EXPECT_EQ(Read(dir + "/v.txt"), "0.500000\t0.500000\r\n0.500000\t0.500000\r\n-1.000000\t-1.000000\r\n");
}

// The display goes away on the sampling side: the recording ends with every
// line, the target stays open for the end of the program, and the listeners
// hear why.
TEST_F(RecorderTest, ALostDisplayEndsTheRecordingAndKeepsTheTarget) {
    const std::string path = dir + "/lost.txt";
    Choose(path);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(150);
    clock.LoseDisplay();
    Advance(200);
    ASSERT_EQ(heard.ends.size(), 1u);
    EXPECT_EQ(heard.ends[0].reason, StopReason::DisplayLost);
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    EXPECT_FALSE(recorder.Stop(StopReason::Signal, AfterStop::ReleaseTarget));
    EXPECT_EQ(LineCount(path), 3u);
    EXPECT_EQ(SidecarOf(path)["Recordings"][0]["StopReason"], "display lost");
}

// ------------------------------------------------------------ sidecar: recordings

// Two recordings into one file, choosing it again in between (a stop
// releases the target), with and without lines from before: two entries,
// one after the other, that cover every line written.
class TwoRecordingsTest : public RecorderTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoRecordingsTest, GiveTwoEntriesThatAccountForEveryLine) {
    const int before = GetParam();
    const std::string path = dir + "/two.txt";
    if (before > 0) WriteLinesFromBefore(path, before);
    Choose(path);
    RecordFor(100);  // starts at 0: lines at 50, 100
    recorder.ApplyPeriod(50);  // as the apply button does: at 100
    Choose(path);
    RecordFor(150);  // 150, 200, 250
    const size_t fileLines = LineCount(path);
    ASSERT_EQ(fileLines, static_cast<size_t>(before + 5));
    const Json doc = SidecarOf(path);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["SoftwareName"], "quillPath1_v1");
    EXPECT_EQ(doc["SampleFile"], "two.txt");
    EXPECT_EQ(doc["Columns"], Json::array({"X", "Y"}));
    const Json& recs = doc["Recordings"];
    ASSERT_EQ(recs.size(), 2u) << doc.dump(1);
    ExpectEveryLineAccountedFor(recs, before, fileLines);
    EXPECT_EQ(recs[0]["LineCount"], 2);
    EXPECT_EQ(recs[1]["LineCount"], 3);
    EXPECT_EQ(recs[0]["StartDateTime"], UtcAt(50));
    EXPECT_EQ(recs[1]["StartDateTime"], UtcAt(150));
    for (const Json& r : recs) {
        EXPECT_EQ(r["StopReason"], "right button");
        EXPECT_EQ(r["SamplingPeriodMs"], 50);
        EXPECT_EQ(r["SamplingFrequency"], 20.0);
        EXPECT_EQ(r["ScreenSize"], Json::array({1920, 1080}));
        EXPECT_EQ(r["ClientOrigin"], Json::array({201, 202}));
        EXPECT_FALSE(r.contains("LateRuns") && !r["LateRuns"].empty()) << r.dump();
        EXPECT_FALSE(r.contains("SkippedTicks") && !r["SkippedTicks"].empty()) << r.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(LinesFromBefore, TwoRecordingsTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Before";
                         });

// A stall during a recording into a file with 3 lines from before: the late
// run and the skip are numbered within the file, so they are 3 lines later
// than within the recording (lines 3-4 late, 49 ticks skipped after line 8).
TEST_F(RecorderTest, AStallShowsAsALateRunAndASkipNumberedWithinTheFile) {
    const std::string path = dir + "/stall.txt";
    WriteLinesFromBefore(path, 3);
    Choose(path);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(100);  // 50, 100
    Stall(170);    // 150 late by 120, 200 by 70, 250 on time
    Advance(130);  // 300, 350, 400
    Stall(2520);   // 450 .. 2850 skipped, 2900 taken
    Advance(100);  // 2950, 3000
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

    ASSERT_EQ(LineCount(path), 14u);
    const Json doc = SidecarOf(path);
    ASSERT_EQ(doc["Recordings"].size(), 1u) << doc.dump(1);
    const Json& r = doc["Recordings"][0];
    EXPECT_EQ(r["FirstLine"], 4);
    EXPECT_EQ(r["LineCount"], 11);
    EXPECT_EQ(r["LateRuns"], Json::parse(R"([{"FirstLine": 6, "Count": 2, "MaxLateMs": 120.0}])")) << r.dump();
    EXPECT_EQ(r["SkippedTicks"], Json::parse(R"([{"AfterLine": 11, "Count": 49}])")) << r.dump();
    // Timing, by hand. Readings at 50, 100, 270 (for 150, 200, 250: 120, 70
    // and 20 ms late), 300, 350, 400, 2920 (for 2900, 20 ms late), 2950, 3000:
    // 9 over the deadlines 50 .. 3000 and a period, 3 s. On time (under 25 ms
    // late): all lines but 150 and 200, 9 of 11. Lateness by nearest rank:
    // rank 6 of 11 is 0 (bin edge 0.01), rank 11 is 120 (bin [120, 121)).
    EXPECT_EQ(r["Timing"], Json::parse(R"({"ReadingsPerSecond": 3.0, "OnTimeShare": 0.8182, "LateMsP50": 0.01,
        "LateMsP99": 121.0, "LateMsMax": 121.0, "QueryMsP99": 0.01, "Readings": 9, "LateRuns": 1, "LateLines": 2,
        "Skips": 1, "SkippedTicks": 49, "ButtonChanges": 0})")) << r.dump();
    EXPECT_FALSE(r.contains("LateRunsListed") || r.contains("SkipsListed")) << "complete lists";
}

// Buttons through a recording into a file with 3 lines from before: left
// held across the start is its state at the start, not a change; a release
// and a press seen by a late reading are listed at the first of its
// catch-up lines; a press seen after a skip at the one line written; a
// press and release both between two readings are not seen. Each handed-
// over value carries the mask of its reading; the file keeps two values.
TEST_F(RecorderTest, ButtonChangesAreListedAtTheFirstLineOfTheReadingThatSawThem) {
    const std::string path = dir + "/buttons.txt";
    WriteLinesFromBefore(path, 3);
    Choose(path);
    clock.SetButtons(0b001);  // left held before the start
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(100);             // 50, 100: lines 4, 5
    clock.SetButtons(0b100);  // left up, right down
    Stall(170);               // read at 270 for 150, 200, 250: lines 6, 7, 8
    Advance(100);             // 300, 350: lines 9, 10
    clock.SetButtons(0b110);  // middle down
    Stall(2520);              // 400 .. 2800 skipped, read at 2890 for 2850: line 11
    clock.SetButtons(0b100);  // middle up
    Advance(60);              // 2900, 2950: lines 12, 13
    clock.SetButtons(0b101);  // left down and up again between two readings
    clock.SetButtons(0b100);
    Advance(50);              // 3000: line 14
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

    const Json r = SidecarOf(path)["Recordings"][0];
    EXPECT_EQ(r["LineCount"], 11) << r.dump();
    EXPECT_EQ(r["SkippedTicks"], Json::parse(R"([{"AfterLine": 10, "Count": 49}])")) << r.dump();
    EXPECT_EQ(r["ButtonsAtStart"], 1) << r.dump();
    EXPECT_EQ(r["Buttons"], Json::parse(R"([
        {"Line": 6, "Button": "left", "Down": false},
        {"Line": 6, "Button": "right", "Down": true},
        {"Line": 11, "Button": "middle", "Down": true},
        {"Line": 12, "Button": "middle", "Down": false}])")) << r.dump();
    EXPECT_EQ(r["Timing"]["ButtonChanges"], 4) << r.dump();
    EXPECT_FALSE(r.contains("ButtonsListed")) << "a complete list";

    std::vector<SampleValues> taken;
    recorder.Take(taken);
    std::vector<unsigned> masks;
    for (const SampleValues& v : taken) masks.push_back(v.buttons);
    EXPECT_EQ(masks, (std::vector<unsigned>{1, 1, 4, 4, 4, 4, 4, 6, 4, 4, 4}));
    const std::string text = Read(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 11) << "two values a line:\n" << text;
}

// The window moved during a recording: the entry lists the move at the
// first line mapped with the new place, and the analyses give back every
// screen pixel the pointer was put on, exactly, at scale 1 and 2.
TEST_F(RecorderTest, AWindowMoveIsListedAndEveryScreenPixelComesBack) {
    const std::vector<POINT> screen = {{1500, 700}, {1501, 701}, {10, 5}, {3000, -20}};
    for (int scale : {1, 2}) {
        place = WindowPlace{POINT{201, 202}, POINT{200, 180}, SIZE{1920, 1080}, scale};
        const std::string path = dir + "/moved" + std::to_string(scale) + ".txt";
        Choose(path);
        ASSERT_EQ(recorder.Start(), StartResult::Started);
        for (size_t i = 0; i < screen.size(); ++i) {
            if (i == 2) {
                place.clientOrigin = POINT{-75, 1100};
                place.windowOrigin = POINT{-76, 1080};
                recorder.WindowMoved();
            }
            clock.SetPointer(screen[i]);
            Advance(50);
        }
        recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

        const Json r = SidecarOf(path)["Recordings"][0];
        EXPECT_EQ(r["LineCount"], 4) << r.dump();
        EXPECT_EQ(r["WindowMoves"], Json::parse(R"([{"Line": 3, "ClientOrigin": [-75, 1100]}])")) << r.dump();
        std::ostringstream out, err;
        ASSERT_EQ(RunTrajectories(path, std::nullopt, std::nullopt, out, err, Units::Screen), 0) << err.str();
        EXPECT_EQ(out.str(), "file,mt_id,timestamps,xpos_px,ypos_px,buttons\n"
                             "moved" + std::to_string(scale) + ".txt,1,0,1500,700,0\n"
                             "moved" + std::to_string(scale) + ".txt,1,50,1501,701,0\n"
                             "moved" + std::to_string(scale) + ".txt,1,100,10,5,0\n"
                             "moved" + std::to_string(scale) + ".txt,1,150,3000,-20,0\n")
            << "scale " << scale;
    }
}

// The machine suspended for a minute during a recording (the clock counts
// the time suspended): one skip of the suspend's length, and the documented
// per-line time, StartDateTime + (line - FirstLine + ticks skipped before
// it) x period, is the moment each line's reading was taken, after the
// suspend as before it.
TEST_F(RecorderTest, ASuspendIsOneSkipOfItsLengthAndTheLinesAfterItKeepTheirTimes) {
    const std::string path = dir + "/suspend.txt";
    Choose(path);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(100);          // 50, 100
    clock.Suspend(60000);  // asleep from 100 to 60100: 150 .. 60050 skipped, 60100 taken on waking
    recorder.Poll();
    Advance(100);          // 60150, 60200
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

    std::vector<SampleValues> taken;
    recorder.Take(taken);
    ASSERT_EQ(taken.size(), 5u);
    const Json r = SidecarOf(path)["Recordings"][0];
    EXPECT_EQ(r["SkippedTicks"], Json::parse(R"([{"AfterLine": 2, "Count": 1199}])")) << r.dump();
    EXPECT_TRUE(r["LateRuns"].empty()) << r.dump();
    const std::optional<int64_t> start = qp::ParseUtc(r["StartDateTime"].get<std::string>());
    ASSERT_TRUE(start);
    const int64_t first = r["FirstLine"], period = r["SamplingPeriodMs"];
    for (int64_t line = first; line < first + 5; ++line) {
        int64_t skipped = 0;
        for (const Json& s : r["SkippedTicks"])
            if (s["AfterLine"].get<int64_t>() < line) skipped += s["Count"].get<int64_t>();
        const int64_t time = *start + (line - first + skipped) * period;
        EXPECT_EQ(time, std::llround(recorder.UtcMs(taken[static_cast<size_t>(line - first)].readMs)))
            << "line " << line;
    }
}

// The period in force is written: 0 is taken as 1.
TEST_F(RecorderTest, TheEntryHasThePeriodInForce) {
    struct Case { int asked; int periodMs; double hz; } cases[] = {{0, 1, 1000.0}, {1, 1, 1000.0}, {20, 20, 50.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::string path = dir + "/period" + std::to_string(c.asked) + ".txt";
        recorder.ApplyPeriod(c.asked);
        Choose(path);
        RecordFor(40);
        const Json doc = SidecarOf(path);
        ASSERT_EQ(doc["Recordings"].size(), 1u) << doc.dump(1);
        const Json& r = doc["Recordings"][0];
        EXPECT_EQ(r["SamplingPeriodMs"], c.periodMs);
        EXPECT_EQ(r["SamplingFrequency"], c.hz);
        EXPECT_EQ(r["LineCount"], 40 / c.periodMs);
        EXPECT_EQ(LineCount(path), static_cast<size_t>(40 / c.periodMs));
    }
}

// A period applied while recording ends the entry ("period changed": an
// entry has one period and phase) and goes on in a new one; a new target
// then ends that entry with "target changed", and the recording goes on in
// the new file (3 lines from before), whose sidecar gets an entry of its own.
TEST_F(RecorderTest, ANewPeriodOrTargetWhileRecordingEndsTheEntryAndGoesOn) {
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    WriteLinesFromBefore(b, 3);
    Choose(a);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(100);  // a: 50, 100
    recorder.ApplyPeriod(50);
    Advance(100);  // a: 150, 200
    Choose(b);
    EXPECT_EQ(recorder.State(), RecorderState::Recording);
    Advance(150);  // b: 250, 300, 350
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

    ASSERT_EQ(LineCount(a), 4u);
    ASSERT_EQ(LineCount(b), 6u);
    const Json docA = SidecarOf(a), docB = SidecarOf(b);
    const Json& recsA = docA["Recordings"];
    ASSERT_EQ(recsA.size(), 2u) << docA.dump(1);
    ExpectEveryLineAccountedFor(recsA, 0, 4);
    EXPECT_EQ(recsA[0]["LineCount"], 2);
    EXPECT_EQ(recsA[0]["StopReason"], "period changed");
    EXPECT_EQ(recsA[1]["StopReason"], "target changed");
    ASSERT_EQ(docB["Recordings"].size(), 1u) << docB.dump(1);
    ExpectEveryLineAccountedFor(docB["Recordings"], 3, 6);
    EXPECT_EQ(docB["Recordings"][0]["StopReason"], "right button");
    EXPECT_EQ(docB["SampleFile"], "b.txt");
    EXPECT_EQ(recorder.LastRecording().number, 3);
}

// ------------------------------------------------------------ sidecar: failures

// A write of the sample file fails (the writer's own calls fail; the sidecar
// is written by the real system, so it records the failure): the entry ends
// with "write failed" at the last whole line and the listeners hear the
// write's error. With no room the file stays the target, and a start once
// there is room makes a new entry after it; any other error releases the
// target.
TEST_F(RecorderTest, AFailedWriteEndsTheEntryWithWriteFailed) {
    struct Case { int err; bool keepsTarget; } cases[] = {{ENOSPC, true}, {EIO, false}};
    FailingIo io;
    recorder.UseIo(&io);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        heard.ends.clear();
        const std::string path = dir + "/w" + std::to_string(c.err) + ".txt";
        Choose(path);
        ASSERT_EQ(recorder.Start(), StartResult::Started);
        Advance(100);  // two lines
        io.room = 7;   // part of the third goes out, then the disk refuses
        io.fullErr = c.err;
        Advance(50);
        io.room = -1;
        ASSERT_EQ(heard.ends.size(), 1u);
        EXPECT_EQ(heard.ends[0].reason, StopReason::WriteFailed);
        ASSERT_TRUE(heard.ends[0].error);
        EXPECT_EQ(heard.ends[0].error->osError, c.err);
        EXPECT_EQ(heard.ends[0].fileLines, 2);
        EXPECT_TRUE(heard.notes.empty()) << "the write's error alone is told";
        EXPECT_EQ(recorder.State(), c.keepsTarget ? RecorderState::TargetReady : RecorderState::NoTarget);
        if (c.keepsTarget) RecordFor(50);

        const size_t fileLines = LineCount(path);
        ASSERT_EQ(fileLines, c.keepsTarget ? 3u : 2u);
        const Json doc = SidecarOf(path);
        const Json& recs = doc["Recordings"];
        ASSERT_EQ(recs.size(), c.keepsTarget ? 2u : 1u) << doc.dump(1);
        ExpectEveryLineAccountedFor(recs, 0, fileLines);
        EXPECT_EQ(recs[0]["LineCount"], 2);
        EXPECT_EQ(recs[0]["StopReason"], "write failed");
        if (c.keepsTarget) {
            EXPECT_EQ(recs[1]["StopReason"], "right button");
        }
    }
}

// A file size limit refuses the sample file's line and the sidecar's save
// alike, as a full disk does. Once the limit is gone, the next recording
// brings the sidecar up to date: the failed entry says "write failed" and a
// new entry follows it.
TEST_F(RecorderTest, ASidecarRefusedWithTheSampleFileCatchesUpOnceThereIsRoom) {
    const std::string path = dir + "/limit.txt";
    Json whileLimited;
    Choose(path);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    {
        FileSizeLimit limit(100);  // five lines of 20 bytes; the sidecar is longer
        Advance(1000);
    }
    whileLimited = SidecarOf(path);
    EXPECT_EQ(recorder.State(), RecorderState::TargetReady);
    RecordFor(50);

    ASSERT_EQ(whileLimited["Recordings"].size(), 1u);
    EXPECT_EQ(whileLimited["Recordings"][0]["StopReason"], "recording") << "the save was refused";
    const size_t fileLines = LineCount(path);
    ASSERT_EQ(fileLines, 6u);
    const Json doc = SidecarOf(path);
    const Json& recs = doc["Recordings"];
    ASSERT_EQ(recs.size(), 2u) << doc.dump(1);
    ExpectEveryLineAccountedFor(recs, 0, fileLines);
    EXPECT_EQ(recs[0]["StopReason"], "write failed");
    EXPECT_EQ(recs[1]["StopReason"], "right button");
}

// A file of the sidecar's name that is another program's is left alone; the
// listeners hear it once, and the recording goes on without a sidecar.
TEST_F(RecorderTest, AForeignSidecarIsToldOnceAndLeftAlone) {
    const std::string path = dir + "/f.txt", side = dir + "/f.json";
    std::ofstream(side, std::ios::binary) << "{\"SomethingElse\": true}";
    Choose(path);
    RecordFor(100);
    recorder.PlaceMarker(MarkerColour::Red, POINT{933, 261});
    ASSERT_EQ(heard.notes.size(), 1u);
    EXPECT_NE(heard.notes[0].find(side), std::string::npos) << heard.notes[0];
    EXPECT_EQ(Read(side), "{\"SomethingElse\": true}");
    EXPECT_EQ(LineCount(path), 2u);
}

// A sidecar of this tool is no target, under any of its names: samples
// appended to it would break it. The choice fails as a refused open does
// (no target afterwards), and the sidecar stays byte for byte.
TEST_F(RecorderTest, ASidecarOfThisToolIsRefusedAsTarget) {
    const std::string path = dir + "/s.txt", side = dir + "/s.json", hard = dir + "/hard.json";
    Choose(path);
    RecordFor(100);
    const std::string sidecar = Read(side);
    ASSERT_NE(sidecar.find("quillPath1_v1"), std::string::npos);
    ASSERT_EQ(link(side.c_str(), hard.c_str()), 0);
    Choose(path);
    for (const std::string& target : {side, hard}) {
        const TargetChoice choice = recorder.ChooseTarget(target);
        ASSERT_TRUE(choice.open) << target;
        EXPECT_EQ(choice.open->kind, SampleFileError::Kind::Refused);
        EXPECT_EQ(choice.open->Message().str(),
                  target + " is a sidecar of quillPath1_v1 (the description of a recording), not a sample file; "
                           "it is left as it is.");
        EXPECT_EQ(recorder.State(), RecorderState::NoTarget);
        EXPECT_EQ(Read(side), sidecar);
        EXPECT_FALSE(std::filesystem::exists(qp::SidecarPathFor(target))) << "a sidecar for the sidecar";
    }
}

// ------------------------------------------------------------ sidecar: saves, kills

// While recording the sidecar is saved every 5 s: a copy of the folder
// taken 5.12 s in (what a kill would leave) has an entry that says
// "recording" with the lines of the first 5 s. Chosen again, that copy's
// stale entry becomes "interrupted" with the lines the file holds, and the
// new entry follows them.
TEST_F(RecorderTest, SavedWhileRecordingAndAStaleEntryBecomesInterrupted) {
    const std::string path = dir + "/long.txt";
    const std::string killedDir = dir + "/killed", killed = killedDir + "/long.txt";
    std::filesystem::create_directory(killedDir);
    Choose(path);
    ASSERT_EQ(recorder.Start(), StartResult::Started);
    Advance(5120);
    const Json atCopy = SidecarOf(path);
    const std::string halfDir = dir + "/half", half = halfDir + "/long.txt";
    std::filesystem::create_directory(halfDir);
    for (const std::string& p : {path, qp::SidecarPathFor(path)}) {
        std::filesystem::copy_file(p, killedDir + "/" + qp::FileNameOf(p));
        std::filesystem::copy_file(p, halfDir + "/" + qp::FileNameOf(p));
    }
    const int64_t linesAtCopy = static_cast<int64_t>(LineCount(killed));
    Advance(100);
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);
    Choose(killed);
    RecordFor(50);

    ASSERT_EQ(atCopy["Recordings"].size(), 1u) << atCopy.dump(1);
    const Json& running = atCopy["Recordings"][0];
    EXPECT_EQ(running["StopReason"], "recording");
    EXPECT_EQ(linesAtCopy, 102);  // 50 .. 5100
    EXPECT_EQ(running["LineCount"], 100) << "saved 5 s after the start, with the lines of 50 .. 5000";

    const Json doc = SidecarOf(killed);
    const Json& recs = doc["Recordings"];
    ASSERT_EQ(recs.size(), 2u) << doc.dump(1);
    EXPECT_EQ(recs[0]["StopReason"], "interrupted");
    EXPECT_EQ(recs[0]["LineCount"], linesAtCopy);
    EXPECT_EQ(recs[0]["StartDateTime"], running["StartDateTime"]);
    EXPECT_EQ(recs[1]["StopReason"], "right button");
    ExpectEveryLineAccountedFor(recs, 0, LineCount(killed));

    // The same copy with a half line after the whole ones (a kill in the
    // middle of a line): it is ended before the new lines, and the stale
    // entry is repaired without it, so it lies outside every recording and
    // the reader passes over it.
    std::ofstream(half, std::ios::binary | std::ios::app) << "0.000000";
    const TargetChoice choice = recorder.ChooseTarget(half);
    ASSERT_FALSE(choice.open);
    EXPECT_TRUE(choice.endedHalfLine);
    RecordFor(50);
    const Json halfDoc = SidecarOf(half);
    const Json& halfRecs = halfDoc["Recordings"];
    ASSERT_EQ(halfRecs.size(), 2u) << halfDoc.dump(1);
    EXPECT_EQ(halfRecs[0]["StopReason"], "interrupted");
    EXPECT_EQ(halfRecs[0]["LineCount"], linesAtCopy);
    EXPECT_EQ(halfRecs[1]["FirstLine"], linesAtCopy + 2);
    const auto read = qp::ReadSampleFile(half, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::SampleFileContents>(read)) << std::get<qp::FileReadError>(read).message;
    const auto& recordings = std::get<qp::SampleFileContents>(read).recordings;
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_EQ(recordings[0].Lines(), linesAtCopy);
    EXPECT_EQ(recordings[1].firstLine, linesAtCopy + 2);
    EXPECT_FALSE(recorder.ChooseTarget(half).endedHalfLine) << "said once: the line end is there now";
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);
}

// Switched off, the recorder records and places markers without writing
// any sidecar.
TEST_F(RecorderTest, SwitchedOffWritesNoSidecar) {
    const std::string path = dir + "/off.txt";
    recorder.SetSidecarEnabled(false);
    recorder.PlaceMarker(MarkerColour::Red, POINT{1058, 136});
    Choose(path);
    RecordFor(100);
    EXPECT_EQ(LineCount(path), 2u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"off.txt"});
}

namespace {

// The virtual source, refusing real-time scheduling as a desktop without
// RealtimeKit does.
class RefusingSource : public backend::SamplingSource {
public:
    explicit RefusingSource(std::unique_ptr<backend::SamplingSource> inner) : m_inner(std::move(inner)) {}
    double NowMs() override { return m_inner->NowMs(); }
    double UtcMs(double clockMs) override { return m_inner->UtcMs(clockMs); }
    bool WaitUntil(double deadlineMs) override { return m_inner->WaitUntil(deadlineMs); }
    void Wake() override { m_inner->Wake(); }
    bool QueryPointer(POINT& screen, std::optional<POINT>& window, unsigned& buttons) override {
        return m_inner->QueryPointer(screen, window, buttons);
    }
    void Attach() override { m_inner->Attach(); }
    void Detach() override { m_inner->Detach(); }
    backend::Scheduling MakeRealtime(pid_t thread) override {
        ++asked;
        EXPECT_GT(thread, 0) << "the sampling thread's id";
        backend::Scheduling s;
        s.reason = "direct: Operation not permitted; RealtimeKit: cannot reach the bus";
        return s;
    }
    int asked = 0;

private:
    std::unique_ptr<backend::SamplingSource> m_inner;
};

}  // namespace

// Each recording asks for real-time scheduling and its entry says what it
// got; a refusal is told on stderr once, not at every recording, and
// --no-realtime asks nothing.
TEST_F(RecorderTest, EachRecordingSaysItsSchedulingAndARefusalIsToldOnce) {
    auto source = std::make_unique<RefusingSource>(backend::CreateVirtualSamplingSource(clock));
    RefusingSource& refusing = *source;
    recorder.UseSource(std::move(source));
    const std::string path = dir + "/sched.txt";
    Choose(path);
    ::testing::internal::CaptureStderr();
    for (bool realtime : {true, true, false}) {
        recorder.SetRealtime(realtime);
        ASSERT_EQ(recorder.Start(), StartResult::Started);
        Advance(100);
        recorder.Stop(StopReason::RightButton, AfterStop::KeepTarget);
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);
    EXPECT_EQ(refusing.asked, 2);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("sampling at normal priority: direct: Operation not permitted; RealtimeKit: cannot reach "
                        "the bus\n"),
              std::string::npos) << told;
    const Json doc = SidecarOf(path);
    ASSERT_EQ(doc["Recordings"].size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(doc["Recordings"][i]["Scheduling"], "normal");
        EXPECT_EQ(doc["Recordings"][i]["SchedulingReason"],
                  "direct: Operation not permitted; RealtimeKit: cannot reach the bus");
    }
    EXPECT_EQ(doc["Recordings"][2]["SchedulingReason"], "turned off (--no-realtime)");
}

// ------------------------------------------------------------ a line stream

namespace {

// A line stream on a clock that stands still while the machine is
// suspended (as the LSL clock does), 5000 s behind the sampling clock.
class RecordedStream : public LineStream {
public:
    explicit RecordedStream(const backend::VirtualClock& clock) : m_clock(clock) {}
    double ClockSeconds() const override { return (m_clock.Now() - suspendedMs.load()) / 1000.0 - 5000.0; }
    void Begin(const StreamBegin& begin) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        begins.push_back(begin);
        linesAtBegin.push_back(lines.size());
    }
    void Line(const StreamedLine& line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.push_back(line);
    }
    std::string SourceId() const override { return "quillPath1_v1@test"; }
    std::uint64_t Dropped() const override { return dropped.load(); }

    std::atomic<double> suspendedMs{0};  // set before the clock's Suspend
    std::atomic<std::uint64_t> dropped{0};
    std::vector<StreamBegin> begins;
    std::vector<size_t> linesAtBegin;  // lines told before each Begin
    std::vector<StreamedLine> lines;

private:
    const backend::VirtualClock& m_clock;
    std::mutex m_mutex;
};

}  // namespace

// Each line goes to the stream as written, stamped with its deadline on the
// stream's clock: catch-up lines with their own deadlines, one period apart;
// across a suspend the stream's clock stood still, so the stamps after it
// follow the offset read anew. The sidecar says where the stream's clock
// was at the first deadline and after the skip, and how much inlets lost.
TEST_F(RecorderTest, ALineStreamGetsEveryLineAtItsDeadlineOnItsOwnClock) {
    RecordedStream stream(clock);
    recorder.UseLineStream(&stream);
    const std::string path = dir + "/stream.txt";
    WriteLinesFromBefore(path, 2);
    Choose(path);
    StartOptions options;
    options.label = "trial 1";
    PointAt(933 + 1, 261 - 2);  // 0.004, 0.008
    clock.SetButtons(0b001);
    ASSERT_EQ(recorder.Start(options), StartResult::Started);
    ASSERT_EQ(stream.begins.size(), 1u);
    EXPECT_EQ(stream.linesAtBegin[0], 0u) << "told before its first line";
    EXPECT_EQ(stream.begins[0].recording, 1);
    EXPECT_EQ(stream.begins[0].label, std::optional<std::string>("trial 1"));
    EXPECT_EQ(stream.begins[0].firstLine, 3);
    EXPECT_EQ(stream.begins[0].periodMs, 50);
    Advance(100);                 // 50, 100
    Stall(120);                   // read at 220 for 150, 200: a late run
    stream.dropped = 7;
    stream.suspendedMs = 60000;
    clock.Suspend(60000);         // 250 .. 60200 skipped, 60220 taken for 60200
    recorder.Poll();
    Advance(80);                  // 60250, 60300
    recorder.Stop(StopReason::RightButton, AfterStop::ReleaseTarget);

    ASSERT_EQ(stream.lines.size(), 7u);
    const double first = 50 / 1000.0 - 5000.0;  // the first deadline on the stream's clock
    const double deadlines[] = {50, 100, 150, 200};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(stream.lines[i].time, first + (deadlines[i] - 50) / 1000.0, 1e-6) << "line " << i;
    for (size_t i = 1; i < 7; ++i)
        if (i != 4) {
            EXPECT_NEAR(stream.lines[i].time - stream.lines[i - 1].time, 0.050, 1e-6) << "line " << i;
        }
    // After the suspend: the deadline 60200 less the 60 s the stream's clock stood still.
    EXPECT_NEAR(stream.lines[4].time, first + (60200 - 60000 - 50) / 1000.0, 1e-6);
    for (const StreamedLine& l : stream.lines) {
        EXPECT_EQ(l.x, 0.004);
        EXPECT_EQ(l.y, 0.008);
        EXPECT_EQ(l.buttons, 1u);
    }

    const Json r = SidecarOf(path)["Recordings"][0];
    ASSERT_TRUE(r.contains("Lsl")) << r.dump();
    EXPECT_EQ(r["Lsl"]["SourceId"], "quillPath1_v1@test");
    EXPECT_NEAR(r["Lsl"]["FirstDeadlineLslTime"].get<double>(), first, 1e-6);
    EXPECT_EQ(r["Lsl"]["DroppedSamples"], 7);
    ASSERT_EQ(r["SkippedTicks"].size(), 1u) << r.dump();
    EXPECT_EQ(r["SkippedTicks"][0]["AfterLine"], 6);
    EXPECT_NEAR(r["SkippedTicks"][0]["LslTime"].get<double>(), stream.lines[4].time, 1e-9);
    recorder.UseLineStream(nullptr);
}

// Without a stream the entries say nothing of one.
TEST_F(RecorderTest, WithoutALineStreamTheEntryHasNoLsl) {
    const std::string path = dir + "/plain.txt";
    Choose(path);
    RecordFor(100);
    EXPECT_FALSE(SidecarOf(path)["Recordings"][0].contains("Lsl"));
}
