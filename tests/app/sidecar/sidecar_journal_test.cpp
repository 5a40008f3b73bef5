// The sidecar's journal: an entry per recording with the lines it wrote, late
// and skipped ticks, markers (also those placed before a target), a stale
// entry repaired, and files of the sidecar's name that are not ours.
#include "app/sidecar/sidecar_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/common/utc_time.h"
#include "platform/file/line_count.h"
#include "temp_folder.h"

namespace {

using namespace qp;
using Json = nlohmann::ordered_json;

RecordingEntry Entry(const char* start, int periodMs, int64_t firstLine, int64_t lineCount,
                     const char* reason) {
    RecordingEntry r;
    r.startDateTime = start;
    r.samplingPeriodMs = periodMs;
    r.firstLine = firstLine;
    r.lineCount = lineCount;
    r.stopReason = reason;
    return r;
}

class SidecarJournalTest : public ::testing::Test {
protected:
    static std::string SampleLines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "0.500000\t-0.250000\r\n";
        return text;
    }
    static void AppendLines(const std::string& path, int n) { WriteFile(path, SampleLines(n), WriteMode::Append); }
    static void WriteSidecar(const std::string& path, const char* sampleFile, std::vector<RecordingEntry> entries,
                             std::vector<MarkerEntry> markers = {}) {
        SidecarDocument doc;
        doc.sampleFile = sampleFile;
        doc.recordings = std::move(entries);
        doc.markers = std::move(markers);
        WriteFile(path, SidecarToJson(doc));
    }
    // The sidecar as the journal wrote it, recognised as ours.
    SidecarDocument Load(const std::string& target) {
        LoadedSidecar l = LoadSidecar(SidecarPathFor(target), FileNameOf(target));
        EXPECT_EQ(l.state, SidecarState::Ours) << l.detail;
        return l.doc;
    }
    static RecordingStart Start(int periodMs = 50) {
        RecordingStart start;
        start.startUtcMs = 1'797'498'902'125;
        start.periodMs = periodMs;
        start.screenSize = {1920, 1080};
        start.clientOrigin = {201, 202};
        return start;
    }
    // Opens an empty target and makes one recording of `lines` lines into it.
    static void RecordOnce(SidecarJournal& journal, const std::string& target, StopReason reason, int64_t lines) {
        journal.Open(target, 0);
        journal.BeginRecording(Start());
        journal.EndRecording(reason, lines);
    }

    TempFolder folder{"sidecar"};
    const std::string dir = folder.Path();
};

// ---- recordings ----------------------------------------------------

TEST_F(SidecarJournalTest, TwoRecordingsIntoOneFileAccountForEveryLine) {
    const std::string target = dir + "/two.txt";
    SidecarJournal journal;
    WriteFile(target, "");
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);
    journal.BeginRecording(Start());
    AppendLines(target, 5);
    journal.EndRecording(StopReason::RightButton, 5);
    journal.Save();
    journal.Close();

    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);  // the same file again
    journal.BeginRecording(Start(20));
    AppendLines(target, 3);
    journal.UpdateLineCount(3);
    journal.EndRecording(StopReason::Closed, 3);
    journal.Save();

    const SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 2u);
    EXPECT_EQ(doc.recordings[0].firstLine, 1);
    EXPECT_EQ(doc.recordings[0].lineCount, 5);
    EXPECT_EQ(doc.recordings[0].stopReason, "right button");
    EXPECT_EQ(doc.recordings[1].firstLine, 6);
    EXPECT_EQ(doc.recordings[1].lineCount, 3);
    EXPECT_EQ(doc.recordings[1].samplingPeriodMs, 20);
    EXPECT_EQ(doc.recordings[1].stopReason, "closed");
    EXPECT_EQ(CountLines(target), std::optional<int64_t>(8));
}

TEST_F(SidecarJournalTest, TwoRecordingsWithoutChoosingAgainFollowEachOther) {
    const std::string target = dir + "/two.txt";
    SidecarJournal journal;
    RecordOnce(journal, target, StopReason::RightButton, 4);
    journal.BeginRecording(Start());
    EXPECT_EQ(journal.CurrentFirstLine(), 5);
    journal.EndRecording(StopReason::RightButton, 0);  // started and stopped between ticks
    journal.BeginRecording(Start());
    EXPECT_EQ(journal.CurrentFirstLine(), 5);
}

TEST_F(SidecarJournalTest, LinesFromBeforeAreCountedIntoFirstLine) {
    const std::string target = dir + "/old.txt";
    WriteFile(target, SampleLines(3));
    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);
    journal.BeginRecording(Start());
    journal.Save();
    const SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 1u);
    EXPECT_EQ(doc.recordings[0].firstLine, 4);
    EXPECT_EQ(doc.recordings[0].stopReason, "recording");
    EXPECT_EQ(doc.recordings[0].startDateTime, "2026-12-17T09:15:02.125Z");
    EXPECT_EQ(doc.recordings[0].screenSize, (std::array<int, 2>{1920, 1080}));
    EXPECT_EQ(doc.recordings[0].clientOrigin, (std::array<int, 2>{201, 202}));
}

TEST_F(SidecarJournalTest, StaleRecordingEntryBecomesInterrupted) {
    const std::string target = dir + "/two.txt";
    const RecordingEntry finished = Entry("2026-12-17T09:15:02.125Z", 50, 1, 4, "right button");
    WriteSidecar(dir + "/two.json", "two.txt",
                 {finished, Entry("2026-12-17T09:16:00.000Z", 50, 5, 2, "recording")});  // killed
    WriteFile(target, SampleLines(11));  // 7 lines reached the file after the last save

    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);
    SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 2u);
    EXPECT_EQ(doc.recordings[0], finished);
    EXPECT_EQ(doc.recordings[1].lineCount, 7);
    EXPECT_EQ(doc.recordings[1].stopReason, "interrupted");

    journal.BeginRecording(Start());
    journal.Save();
    doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 3u);
    EXPECT_EQ(doc.recordings[2].firstLine, 12);
}

TEST_F(SidecarJournalTest, OurSidecarBesideAnEmptySampleFileStartsAfresh) {
    const std::string target = dir + "/two.txt";
    WriteSidecar(dir + "/two.json", "two.txt", {Entry("2026-12-17T09:15:02.125Z", 50, 1, 40, "right button")},
                 {{"2026-12-17T09:15:01.000Z", "red", {0, 0}, {-3.732, 1.044}}});
    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);  // two.txt does not exist
    const SidecarDocument doc = Load(target);
    EXPECT_TRUE(doc.recordings.empty());
    EXPECT_TRUE(doc.markers.empty());
}

TEST_F(SidecarJournalTest, PeriodInForceIsWrittenAndZeroCountsAsOne) {
    const struct { int period; int written; double frequency; } cases[] = {
        {50, 50, 20.0}, {1, 1, 1000.0}, {0, 1, 1000.0}, {3, 3, 1000.0 / 3},
    };
    for (const auto& c : cases) {
        const std::string target = dir + "/p" + std::to_string(c.period) + ".txt";
        SidecarJournal journal;
        journal.Open(target, 0);
        journal.BeginRecording(Start(c.period));
        journal.Save();
        const Json j = Json::parse(ReadFile(SidecarPathFor(target)));
        EXPECT_EQ(j["Recordings"][0]["SamplingPeriodMs"], c.written) << c.period;
        EXPECT_DOUBLE_EQ(j["Recordings"][0]["SamplingFrequency"].get<double>(), c.frequency);
    }
}

TEST_F(SidecarJournalTest, TheEndingReasonAndLinesAreWritten) {
    const std::string target = dir + "/full.txt";
    SidecarJournal journal;
    RecordOnce(journal, target, StopReason::WriteFailed, 17);
    journal.Save();
    const SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 1u);
    EXPECT_EQ(doc.recordings[0].stopReason, "write failed");
    EXPECT_EQ(doc.recordings[0].lineCount, 17);
}

TEST_F(SidecarJournalTest, ChoosingANewTargetWhileRecordingEndsTheOldEntry) {
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    SidecarJournal journal;
    journal.Open(a, 0);
    journal.BeginRecording(Start());
    journal.UpdateLineCount(4);
    ASSERT_EQ(journal.Open(b, 0), JournalStatus::Ok);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::RightButton, 2);
    journal.Save();

    const SidecarDocument docA = Load(a), docB = Load(b);
    ASSERT_EQ(docA.recordings.size(), 1u);
    EXPECT_EQ(docA.recordings[0].stopReason, "target changed");
    EXPECT_EQ(docA.recordings[0].lineCount, 4);
    ASSERT_EQ(docB.recordings.size(), 1u);
    EXPECT_EQ(docB.recordings[0].firstLine, 1);
    EXPECT_EQ(docB.recordings[0].lineCount, 2);
}

// The late runs and skips so far replace those saved before: the last run
// may have grown since.
TEST_F(SidecarJournalTest, TicksGivenWhileRecordingReplaceThoseGivenBefore) {
    SidecarJournal journal;
    journal.Open(dir + "/t.txt", 0);
    journal.BeginRecording(Start());
    journal.UpdateTicks({{10, 2, 7.25}}, {});
    journal.UpdateTicks({{10, 3, 7.25}, {14, 1, 2.0}}, {{20, 4}});
    journal.EndRecording(StopReason::RightButton, 30);
    const RecordingEntry& r = journal.Document().recordings.at(0);
    EXPECT_EQ(r.lateRuns, (std::vector<LateRun>{{10, 3, 7.25}, {14, 1, 2.0}}));
    EXPECT_EQ(r.skippedTicks, (std::vector<SkippedTicks>{{20, 4}}));
    journal.UpdateTicks({{40, 1, 1.0}}, {});
    EXPECT_EQ(journal.Document().recordings.at(0).lateRuns.size(), 2u) << "an ended entry keeps its own";
}

// ---- markers -------------------------------------------------------

TEST_F(SidecarJournalTest, MarkersCarryColourAndGridAlsoWhenPlacedBeforeATarget) {
    SidecarJournal journal;
    journal.AddMarker(1000, MarkerColour::White, 933, 261);    // before any target: held
    journal.AddMarker(2000, MarkerColour::White, 683, 511);
    const std::string target = dir + "/m.txt";
    ASSERT_EQ(journal.Open(target, 0), JournalStatus::Ok);
    journal.AddMarker(3000, MarkerColour::Red, 1058, 136);
    journal.AddMarker(4000, MarkerColour::Green, 1183, 11);
    journal.AddMarker(5000, MarkerColour::Blue, 0, 0);
    journal.Save();

    const SidecarDocument doc = Load(target);
    const std::vector<MarkerEntry> expected = {
        {FormatUtc(1000), "white", {933, 261}, {0.0, -0.0}},
        {FormatUtc(2000), "white", {683, 511}, {-1.0, -1.0}},
        {FormatUtc(3000), "red", {1058, 136}, {0.5, 0.5}},
        {FormatUtc(4000), "green", {1183, 11}, {1.0, 1.0}},
        {FormatUtc(5000), "blue", {0, 0}, {-3.732, 1.044}},
    };
    EXPECT_EQ(doc.markers, expected);

    // After the target is released, markers wait for the next one.
    journal.Close();
    journal.AddMarker(6000, MarkerColour::Red, 934, 260);
    journal.Save();
    EXPECT_EQ(Load(target).markers.size(), 5u);
    const std::string next = dir + "/n.txt";
    journal.Open(next, 0);
    EXPECT_EQ(Load(next).markers,
              (std::vector<MarkerEntry>{{FormatUtc(6000), "red", {934, 260}, {0.004, 0.004}}}));
}

// Labels go into their entries; events keep their order, those noted with no
// target wait for the next one, as markers do. A sidecar written before
// either existed reads as having none.
TEST_F(SidecarJournalTest, LabelsAndEventsAreKeptAndOlderSidecarsHaveNone) {
    SidecarJournal journal;
    journal.AddEvent({FormatUtc(1000), std::nullopt, std::nullopt, "before any target"});
    const std::string target = dir + "/e.txt";
    ASSERT_EQ(journal.Open(target, 0), JournalStatus::Ok);
    RecordingStart start = Start();
    start.label = "trial 1";
    journal.BeginRecording(start);
    journal.AddEvent({FormatUtc(2000), 1, 7, "stimulus on"});
    journal.EndRecording(StopReason::Command, 20);
    journal.BeginRecording(Start());
    journal.AddEvent({FormatUtc(3000), 2, 21, std::nullopt});
    journal.EndRecording(StopReason::Duration, 5);
    journal.Save();

    const SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 2u);
    EXPECT_EQ(doc.recordings[0].label, "trial 1");
    EXPECT_EQ(doc.recordings[1].label, std::nullopt);
    const std::vector<EventEntry> expected = {
        {FormatUtc(1000), std::nullopt, std::nullopt, "before any target"},
        {FormatUtc(2000), 1, 7, "stimulus on"},
        {FormatUtc(3000), 2, 21, std::nullopt},
    };
    EXPECT_EQ(doc.events, expected);

    // Reopened, the target keeps them and adds to them.
    AppendLines(target, 25);
    SidecarJournal again;
    ASSERT_EQ(again.Open(target), JournalStatus::Ok);
    again.AddEvent({FormatUtc(4000), std::nullopt, std::nullopt, "after"});
    again.Save();
    EXPECT_EQ(Load(target).events.size(), 4u);
    EXPECT_EQ(Load(target).recordings[0].label, "trial 1");

    Json older = Json::parse(ReadFile(SidecarPathFor(target)));
    older.erase("Events");
    for (Json& r : older["Recordings"]) r.erase("Label");
    WriteFile(SidecarPathFor(target), older.dump());
    const SidecarDocument read = Load(target);
    EXPECT_TRUE(read.events.empty());
    EXPECT_EQ(read.recordings[0].label, std::nullopt);
}

// ---- files that are not ours ---------------------------------------

TEST_F(SidecarJournalTest, ForeignFileOfTheSidecarsNameIsLeftByteForByte) {
    const struct { const char* target; const char* sidecar; std::string text; } cases[] = {
        {"x.txt", "x.json", "not json at all\n\x01\x02"},
        {"x.txt", "x.json", "{\"SoftwareName\": \"other\", \"data\": [1, 2, 3]}"},
        {"two.txt", "two.json", R"({"SoftwareName": "othertool", "SampleFile": "two.csv"})"},
        {"two.txt", "two.json", R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.csv",
                                    "Recordings": []})"},
        {"x.txt", "x.json", R"({"SoftwareName": "quillPath1_v1", "SampleFile": "x.txt",
                                "Recordings": "broken"})"},
    };
    for (const auto& c : cases) {
        const std::string target = dir + "/" + c.target, sidecar = dir + "/" + c.sidecar;
        WriteFile(sidecar, c.text);
        SidecarJournal journal;
        journal.AddMarker(1, MarkerColour::Red, 1058, 136);
        EXPECT_EQ(journal.Open(target, 0), JournalStatus::Foreign) << c.text;
        const std::optional<std::string> report = journal.TakeReport();
        ASSERT_TRUE(report.has_value());
        EXPECT_NE(report->find(c.sidecar), std::string::npos) << *report;
        journal.BeginRecording(Start());
        journal.AddMarker(2, MarkerColour::Green, 933, 261);
        journal.UpdateLineCount(3);
        EXPECT_EQ(journal.Save(), JournalStatus::Foreign);
        journal.EndRecording(StopReason::RightButton, 3);
        journal.Save();
        EXPECT_EQ(journal.TakeReport(), std::nullopt) << "said once";
        EXPECT_EQ(ReadFile(sidecar), c.text);
    }
}

TEST_F(SidecarJournalTest, UnwritableFolderIsReportedOnceAndRecordingGoesOn) {
    const std::string target = dir + "/gone/two.txt";
    SidecarJournal journal;
    EXPECT_EQ(journal.Open(target, 0), JournalStatus::Unwritable);
    ASSERT_TRUE(journal.TakeReport().has_value());
    journal.BeginRecording(Start());
    EXPECT_EQ(journal.Save(), JournalStatus::Unwritable);
    EXPECT_EQ(journal.TakeReport(), std::nullopt);

    // The folder comes back: the next save writes the whole description.
    std::filesystem::create_directory(dir + "/gone");
    journal.EndRecording(StopReason::RightButton, 9);
    EXPECT_EQ(journal.Save(), JournalStatus::Ok);
    EXPECT_EQ(Load(target).recordings.at(0).lineCount, 9);
}

TEST_F(SidecarJournalTest, PathsThatAreNotUtf8AreWrittenWithReplacementCharacters) {
    const std::string target = dir + "/caf\xE9.txt";  // Latin-1 é
    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target, 0), JournalStatus::Ok);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::RightButton, 1);
    journal.Save();
    const Json j = Json::parse(ReadFile(dir + "/caf\xE9.json"));
    EXPECT_EQ(j["SampleFile"], "caf\xEF\xBF\xBD.txt");

    // Chosen again, it is still recognised as ours and extended.
    AppendLines(target, 1);
    SidecarJournal again;
    ASSERT_EQ(again.Open(target), JournalStatus::Ok);
    again.BeginRecording(Start());
    again.Save();
    EXPECT_EQ(Load(target).recordings.size(), 2u);
}

TEST_F(SidecarJournalTest, SwitchedOffTouchesNoFile) {
    SidecarJournal journal;
    journal.SetEnabled(false);
    journal.AddMarker(1, MarkerColour::Red, 1058, 136);
    EXPECT_EQ(journal.Open(dir + "/off.txt", 0), JournalStatus::NoTarget);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::RightButton, 1);
    EXPECT_EQ(journal.Save(), JournalStatus::NoTarget);
    EXPECT_FALSE(std::filesystem::exists(dir + "/off.json"));
    EXPECT_EQ(journal.TakeReport(), std::nullopt);
}

// A save hands over only the lists' tails (from the last late run given,
// which may have grown); where Timing counts more late runs or skips than
// the lists hold (the sampler's cap), the entry says how many are listed.
TEST_F(SidecarJournalTest, ListsGrowByTheirTailsAndACapIsStated) {
    SidecarJournal journal;
    const std::string target = dir + "/t.txt";
    journal.Open(target, 0);
    journal.BeginRecording(Start(1));
    journal.UpdateTicks({{10, 2, 7.25}}, {});
    journal.UpdateTicks({{10, 3, 7.5}, {14, 1, 2.0}}, {{20, 4}}, journal.ListedLateRuns() - 1, journal.ListedSkips());
    journal.UpdateTicks({{14, 1, 2.0}, {30, 1, 1.0}}, {}, journal.ListedLateRuns() - 1, journal.ListedSkips());
    EXPECT_EQ(journal.ListedLateRuns(), 3u);
    EXPECT_EQ(journal.ListedSkips(), 1u);
    TimingEntry timing;
    timing.lateRuns = 5;  // two beyond the cap
    timing.skips = 1;
    journal.UpdateTiming(timing);
    journal.Save();
    const RecordingEntry r = Load(target).recordings.at(0);
    EXPECT_EQ(r.lateRuns, (std::vector<LateRun>{{10, 3, 7.5}, {14, 1, 2.0}, {30, 1, 1.0}}));
    EXPECT_EQ(r.skippedTicks, (std::vector<SkippedTicks>{{20, 4}}));
    EXPECT_EQ(r.lateRunsListed, 3);
    EXPECT_EQ(r.skipsListed, std::nullopt) << "every skip is listed";
    EXPECT_EQ(r.timing, timing);
    const Json j = Json::parse(ReadFile(SidecarPathFor(target)));
    EXPECT_EQ(j["Recordings"][0]["LateRunsListed"], 3);
    EXPECT_FALSE(j["Recordings"][0].contains("SkipsListed"));
}

// Button changes likewise: by their tails, with the state at the start;
// a cap is stated where Timing counts more changes than the list holds.
// An entry whose first reading has not come has no button members at all.
TEST_F(SidecarJournalTest, ButtonChangesGrowByTheirTailsAndACapIsStated) {
    SidecarJournal journal;
    const std::string target = dir + "/b.txt";
    journal.Open(target, 0);
    journal.BeginRecording(Start(1));
    journal.Save();
    const Json before = Json::parse(ReadFile(SidecarPathFor(target)))["Recordings"][0];
    EXPECT_FALSE(before.contains("ButtonsAtStart") || before.contains("Buttons")) << before.dump();

    journal.UpdateButtons(0b001, {{12, 0, false}});
    journal.UpdateButtons(0b001, {{15, 2, true}}, journal.ListedButtons());
    EXPECT_EQ(journal.ListedButtons(), 2u);
    TimingEntry timing;
    timing.buttonChanges = 3;  // one beyond the cap
    journal.UpdateTiming(timing);
    journal.EndRecording(StopReason::RightButton, 20);
    journal.Save();
    const RecordingEntry r = Load(target).recordings.at(0);
    EXPECT_EQ(r.buttonsAtStart, 0b001u);
    EXPECT_EQ(r.buttons, (std::vector<ButtonChange>{{12, 0, false}, {15, 2, true}}));
    EXPECT_EQ(r.buttonsListed, 2);
    EXPECT_EQ(r.timing, timing);
    const Json j = Json::parse(ReadFile(SidecarPathFor(target)))["Recordings"][0];
    EXPECT_EQ(j["Buttons"][1], Json::parse(R"({"Line": 15, "Button": "right", "Down": true})"));
    EXPECT_EQ(j["ButtonsListed"], 2);
    EXPECT_EQ(j["Timing"]["ButtonChanges"], 3);
}

}  // namespace
