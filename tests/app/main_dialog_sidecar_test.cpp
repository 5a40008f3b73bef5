// The sidecar as the real dialog writes it beside the target: recordings into
// one file, markers (also before a target), late and skipped ticks, a failed
// write, the period in force, a new target while recording, saves while
// recording and a stale entry after a kill, and the sidecar switched off.
// Each test reads the JSON that lands on disk, with its own parser.
#include "app_fixture.h"

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/grid_units.h"
#include "app/sidecar.h"
#include "file/failing_io.h"

namespace {

using Json = nlohmann::json;

}  // namespace

class SidecarDialogTest : public MainDialogTest {
protected:
    // The sidecar beside `target`, parsed; null when there is none.
    Json SidecarOf(const std::string& target) const {
        const std::string path = qp::SidecarPathFor(target);
        if (!std::filesystem::exists(path)) return Json();
        const std::string text = Read(path);
        Json j = Json::parse(text, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << path << " does not parse:\n" << text;
        return j;
    }
    // The UTC text of a moment of the virtual clock, as the sampler maps it.
    std::string UtcAt(double clockMs) const {
        return qp::FormatUtc(std::llround(dlg->m_pSamplingSource->UtcMs(clockMs)));
    }
    static void WriteLinesFromBefore(const std::string& path, int n) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < n; ++i) out << "earlier " << i << "\r\n";
    }
    // Steps: start with a right press, let `ms` pass, stop with a right press.
    void RecordFor(double ms) {
        hb.Step([this] { RightClickAt(933, 261); });
        hb.Step([this, ms] { hb.Advance(ms); });
        hb.Step([this] { RightClickAt(933, 261); });
    }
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
};

// ------------------------------------------------------------ recordings

// Two recordings into one file, choosing it again in between (a stop
// releases the target), with and without lines from before: two entries,
// one after the other, that cover every line the tool wrote.
class TwoRecordingsTest : public SidecarDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoRecordingsTest, GiveTwoEntriesThatAccountForEveryLine) {
    const int before = GetParam();
    const std::string path = dir + "/two.txt";
    if (before > 0) WriteLinesFromBefore(path, before);
    ChooseTarget(path, before > 0);
    RecordFor(100);  // starts at 0: lines at 50, 100
    ChooseTarget(path, true);
    RecordFor(150);  // starts at 100 (the period applied again): 150, 200, 250
    POINT origin{};
    std::string starts[2];
    hb.Step([&] {
        origin = Screen(0, 0);
        starts[0] = UtcAt(50);
        starts[1] = UtcAt(150);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    const size_t fileLines = Lines(Read(path)).size();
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
    EXPECT_EQ(recs[0]["StartDateTime"], starts[0]);
    EXPECT_EQ(recs[1]["StartDateTime"], starts[1]);
    EXPECT_LT(recs[0]["StartDateTime"].get<std::string>(), recs[1]["StartDateTime"].get<std::string>());
    for (const Json& r : recs) {
        EXPECT_EQ(r["StopReason"], "right button");
        EXPECT_EQ(r["SamplingPeriodMs"], 50);
        EXPECT_EQ(r["SamplingFrequency"], 20.0);
        EXPECT_EQ(r["ScreenSize"], Json::array({1920, 1080}));
        EXPECT_EQ(r["ClientOrigin"], Json::array({origin.x, origin.y}));
        EXPECT_FALSE(r.contains("LateRuns") && !r["LateRuns"].empty()) << r.dump();
        EXPECT_FALSE(r.contains("SkippedTicks") && !r["SkippedTicks"].empty()) << r.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(LinesFromBefore, TwoRecordingsTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Before";
                         });

// The whole program stalls (Busy: the sampling thread too) during a
// recording into a file with 3 lines from before: the late run and the skip
// are numbered within the file, so they are 3 lines later than within the
// recording (lines 3-4 late, 49 ticks skipped after line 8).
TEST_F(SidecarDialogTest, AStallShowsAsALateRunAndASkipNumberedWithinTheFile) {
    const std::string path = dir + "/stall.txt";
    WriteLinesFromBefore(path, 3);
    ChooseTarget(path, true);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(100); });  // 50, 100
    hb.Step([this] { hb.Busy(170); });     // 150 late by 120, 200 by 70, 250 on time
    hb.Step([this] { hb.Advance(130); });  // 300, 350, 400
    hb.Step([this] { hb.Busy(2520); });    // 450 .. 2850 skipped, 2900 taken
    hb.Step([this] { hb.Advance(100); });  // 2950, 3000
    hb.Step([this] {
        RightClickAt(933, 261);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    ASSERT_EQ(Lines(Read(path)).size(), 14u);
    const Json doc = SidecarOf(path);
    ASSERT_EQ(doc["Recordings"].size(), 1u) << doc.dump(1);
    const Json& r = doc["Recordings"][0];
    EXPECT_EQ(r["FirstLine"], 4);
    EXPECT_EQ(r["LineCount"], 11);
    EXPECT_EQ(r["LateRuns"], Json::parse(R"([{"FirstLine": 6, "Count": 2, "MaxLateMs": 120.0}])")) << r.dump();
    EXPECT_EQ(r["SkippedTicks"], Json::parse(R"([{"AfterLine": 11, "Count": 49}])")) << r.dump();
}

// The period in force is written, never the field's text: 0 is taken as 1.
TEST_F(SidecarDialogTest, TheEntryHasThePeriodInForce) {
    struct Case { const char* field; int periodMs; double hz; } cases[] = {
        {"0", 1, 1000.0}, {"1", 1, 1000.0}, {"20", 20, 50.0},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/period" + c.field + ".txt";
        hb.Step([this, c] { TypeInto(IDC_EDIT_PERIOD, c.field); });
        ChooseTarget(path);
        RecordFor(40);
    }
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string path = dir + "/period" + c.field + ".txt";
        const Json doc = SidecarOf(path);
        ASSERT_EQ(doc["Recordings"].size(), 1u) << doc.dump(1);
        const Json& r = doc["Recordings"][0];
        EXPECT_EQ(r["SamplingPeriodMs"], c.periodMs);
        EXPECT_EQ(r["SamplingFrequency"], c.hz);
        EXPECT_EQ(r["LineCount"], 40 / c.periodMs);
        EXPECT_EQ(Lines(Read(path)).size(), static_cast<size_t>(40 / c.periodMs));
    }
}

// A new target chosen while recording. The apply button applies the period
// first (an entry has one period and phase, so the old file gets a new
// entry, which goes on while the save dialog is open); the choice then ends
// that entry with "target changed", and the recording goes on in the new
// file (3 lines from before), whose sidecar gets an entry of its own.
TEST_F(SidecarDialogTest, ANewTargetWhileRecordingEndsTheOldEntryAndStartsOneInTheNewFile) {
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    WriteLinesFromBefore(b, 3);
    ChooseTarget(a);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(100); });  // a: 50, 100
    hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
    hb.Step([this] { hb.Advance(100); });  // a, the save dialog open: 150, 200
    hb.Step([this, b] {
        hb.Type(b);
        hb.Key(VK_RETURN);
    });
    hb.Step([this] { hb.Key('Y'); });      // b exists: append to it
    hb.Step([this] { hb.Advance(150); });  // b: 250, 300, 350
    hb.Step([this] {
        RightClickAt(933, 261);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    ASSERT_EQ(Lines(Read(a)).size(), 4u);
    ASSERT_EQ(Lines(Read(b)).size(), 6u);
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
}

// ------------------------------------------------------------ failures

// A write of the sample file fails (the sample writer's own calls fail; the
// sidecar is written by the real system, so it records the failure): the
// entry ends with "write failed" at the last whole line. With no room the
// file stays the target, and a right press once there is room starts a new
// entry after it; any other error releases the target.
TEST_F(SidecarDialogTest, AFailedWriteEndsTheEntryWithWriteFailed) {
    struct Case { int err; bool keepsTarget; } cases[] = {{ENOSPC, true}, {EIO, false}};
    FailingIo io;
    dlg->m_fileTarget.UseIo(&io);
    for (const auto& c : cases) {
        const std::string path = dir + "/w" + std::to_string(c.err) + ".txt";
        RecordUntilTheThirdLineFails(io, path, c.err);
        hb.Step([this, &io] {
            io.room = -1;
            hb.Key(VK_RETURN);  // the failure's message
        });
        if (c.keepsTarget) RecordFor(50);
    }
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string path = dir + "/w" + std::to_string(c.err) + ".txt";
        const size_t fileLines = Lines(Read(path)).size();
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
TEST_F(SidecarDialogTest, ASidecarRefusedWithTheSampleFileCatchesUpOnceThereIsRoom) {
    const std::string path = dir + "/limit.txt";
    std::optional<FileSizeLimit> limit;
    Json whileLimited;
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] {
        limit.emplace(100);  // five lines of 20 bytes; the sidecar is longer
        hb.Advance(1000);
    });
    hb.Step([&] {
        limit.reset();
        whileLimited = SidecarOf(path);
        hb.Key(VK_RETURN);  // the failure's message
    });
    RecordFor(50);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();

    ASSERT_EQ(whileLimited["Recordings"].size(), 1u);
    EXPECT_EQ(whileLimited["Recordings"][0]["StopReason"], "recording") << "the save was refused";
    const size_t fileLines = Lines(Read(path)).size();
    ASSERT_EQ(fileLines, 6u);
    const Json doc = SidecarOf(path);
    const Json& recs = doc["Recordings"];
    ASSERT_EQ(recs.size(), 2u) << doc.dump(1);
    ExpectEveryLineAccountedFor(recs, 0, fileLines);
    EXPECT_EQ(recs[0]["StopReason"], "write failed");
    EXPECT_EQ(recs[1]["StopReason"], "right button");
}

// ------------------------------------------------------------ markers

// Markers in the order placed, each with its colour (white before any
// choice), its client pixel and its grid value by the samples' mapping: a
// line recorded at the marker's pixel is the marker's grid value printed.
// Those placed while no target is chosen go into the next target's sidecar.
TEST_F(SidecarDialogTest, MarkersGoIntoTheSidecarOfTheirTarget) {
    enum When { BeforeTarget, WithTarget, AfterStop };
    struct Case { int button; int x, y; const char* colour; When when; } cases[] = {
        {0, 700, 30, "white", BeforeTarget},
        {IDC_MARKER_RED, 1058, 136, "red", BeforeTarget},
        {IDC_MARKER_BLUE, 934, 260, "blue", WithTarget},
        {IDC_MARKER_GREEN, 808, 386, "green", AfterStop},
    };
    const std::string first = dir + "/first.txt", second = dir + "/second.txt";
    auto place = [&](When when) {
        for (const auto& c : cases) {
            if (c.when != when) continue;
            hb.Step([this, c] {
                if (c.button) ClickItem(c.button);
                hb.Click(Screen(c.x, c.y));
            });
        }
    };
    place(BeforeTarget);
    ChooseTarget(first);
    place(WithTarget);
    // One line at each marker's pixel of the first file.
    hb.Step([this] { RightClickAt(933, 261); });
    for (const auto& c : cases) {
        if (c.when == AfterStop) continue;
        hb.Step([this, c] { MoveTo(c.x, c.y); });
        hb.Step([this] { hb.Advance(50); });
    }
    hb.Step([this] { RightClickAt(933, 261); });
    place(AfterStop);
    ChooseTarget(second);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();

    const std::vector<std::string> lines = Lines(Read(first));
    const Json docs[] = {SidecarOf(first), SidecarOf(second)};
    size_t index[2] = {0, 0};
    std::string previousTime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        const int file = c.when == AfterStop ? 1 : 0;
        const Json& markers = docs[file]["Markers"];
        ASSERT_LT(index[file], markers.size()) << docs[file].dump(1);
        const Json& m = markers[index[file]];
        EXPECT_EQ(m["Colour"], c.colour);
        EXPECT_EQ(m["ClientPixel"], Json::array({c.x, c.y}));
        EXPECT_EQ(m["Grid"], Json::array({GridX(c.x), GridY(c.y)}));
        const std::string time = m["DateTime"].get<std::string>();
        EXPECT_TRUE(qp::ParseUtc(time).has_value()) << time;
        EXPECT_LE(previousTime, time);
        previousTime = time;
        if (file == 0) {
            CString line;
            line.Format("%f\t%f", m["Grid"][0].get<double>(), m["Grid"][1].get<double>());
            ASSERT_LT(index[0], lines.size());
            EXPECT_EQ(lines[index[0]], line.str());
        }
        ++index[file];
    }
    EXPECT_EQ(docs[0]["Markers"].size(), index[0]);
    EXPECT_EQ(docs[1]["Markers"].size(), index[1]);
}

// ------------------------------------------------------------ saves and kills

// While recording the sidecar is saved every 5 s: a copy of the folder
// taken 5.12 s in (what a kill would leave) has an entry that says
// "recording" with the lines of the first 5 s. Chosen again, that copy's stale
// entry becomes "interrupted" with the lines the file holds, and the new
// entry follows them.
TEST_F(SidecarDialogTest, SavedWhileRecordingAndAStaleEntryBecomesInterrupted) {
    const std::string path = dir + "/long.txt";
    const std::string killedDir = dir + "/killed", killed = killedDir + "/long.txt";
    std::filesystem::create_directory(killedDir);
    int64_t linesAtCopy = 0;
    Json atCopy;
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(5120); });
    hb.Step([&] {
        atCopy = SidecarOf(path);
        for (const std::string& p : {path, qp::SidecarPathFor(path)})
            std::filesystem::copy_file(p, killedDir + "/" + qp::FileNameOf(p));
        linesAtCopy = static_cast<int64_t>(Lines(Read(killed)).size());
        hb.Advance(100);
    });
    hb.Step([this] { RightClickAt(933, 261); });
    ChooseTarget(killed, true);
    RecordFor(50);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();

    ASSERT_EQ(atCopy["Recordings"].size(), 1u) << atCopy.dump(1);
    const Json& running = atCopy["Recordings"][0];
    EXPECT_EQ(running["StopReason"], "recording");
    EXPECT_EQ(linesAtCopy, 102);  // 50 .. 5100
    // Saved 5 s after the start, with the lines of 50 .. 5000.
    EXPECT_EQ(running["LineCount"], 100);

    const Json doc = SidecarOf(killed);
    const Json& recs = doc["Recordings"];
    ASSERT_EQ(recs.size(), 2u) << doc.dump(1);
    EXPECT_EQ(recs[0]["StopReason"], "interrupted");
    EXPECT_EQ(recs[0]["LineCount"], linesAtCopy);
    EXPECT_EQ(recs[0]["StartDateTime"], running["StartDateTime"]);
    EXPECT_EQ(recs[1]["StopReason"], "right button");
    ExpectEveryLineAccountedFor(recs, 0, Lines(Read(killed)).size());
}

// ------------------------------------------------------------ switched off

// Switched off (by the journal's setting, or by the command line's option)
// the tool records and places markers without writing any sidecar.
enum class Off { Setting, Option };
class SwitchedOffTest : public SidecarDialogTest, public ::testing::WithParamInterface<Off> {};

TEST_P(SwitchedOffTest, WritesNoSidecar) {
    const std::string path = dir + "/off.txt";
    if (GetParam() == Off::Option) {
        CommandLineOptions options;
        options.sidecar = false;
        dlg->SetCommandLine(options);
    }
    hb.Step([this] {
        if (GetParam() == Off::Setting) dlg->m_sidecar.SetEnabled(false);
        ClickItem(IDC_MARKER_RED);
        hb.Click(Screen(1058, 136));
    });
    ChooseTarget(path);
    RecordFor(100);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)).size(), 2u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"off.txt"});
}

INSTANTIATE_TEST_SUITE_P(Ways, SwitchedOffTest, ::testing::Values(Off::Setting, Off::Option),
                         [](const ::testing::TestParamInfo<Off>& info) {
                             return info.param == Off::Setting ? "BySetting" : "ByOption";
                         });
