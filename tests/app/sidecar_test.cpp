// The JSON sidecar: its path, time text, line count, atomic write, whose file
// a sidecar is, and the journal's entries for recordings and markers.
#include "app/sidecar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using namespace qp;
using Json = nlohmann::ordered_json;

SidecarDocument Doc(const char* sampleFile) {
    SidecarDocument doc;
    doc.sampleFile = sampleFile;
    return doc;
}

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

class SidecarTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qp_sidecar_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string SampleLines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "0.500000\t-0.250000\r\n";
        return text;
    }
    static void AppendLines(const std::string& path, int n) {
        std::ofstream(path, std::ios::binary | std::ios::app) << SampleLines(n);
    }
    // The sidecar as the journal wrote it, recognised as ours.
    SidecarDocument Load(const std::string& target) {
        LoadedSidecar l = LoadSidecar(SidecarPathFor(target), FileNameOf(target));
        EXPECT_EQ(l.state, SidecarState::Ours) << l.detail;
        return l.doc;
    }
    static RecordingStart Start(int periodMs = 50) {
        return {1'797'498'902'125, periodMs, {1920, 1080}, {201, 202}};
    }

    std::string dir;
};

// ---- Helpers ----------------------------------------------------------------

TEST(SidecarPath, ReplacesTheExtensionOrAddsOne) {
    const struct { const char* target; const char* sidecar; } cases[] = {
        {"two.txt", "two.json"},
        {"/data/run/two.txt", "/data/run/two.json"},
        {"a.b.txt", "a.b.json"},
        {"two", "two.json"},
        {"two.", "two.json"},
        {"two.json", "two.json.json"},        // the target itself otherwise
        {"/d/two.json", "/d/two.json.json"},
        {".profile", ".profile.json"},        // a leading dot is no extension
        {"run.d/two", "run.d/two.json"},      // nor is a dot in a folder name
    };
    for (const auto& c : cases) EXPECT_EQ(SidecarPathFor(c.target), c.sidecar) << c.target;
}

TEST(SidecarTime, UtcTextWithMillisecondsAndZ) {
    const struct { int64_t ms; const char* text; } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'797'498'902'125, "2026-12-17T09:15:02.125Z"},
        {951'782'400'007, "2000-02-29T00:00:00.007Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUtc(c.ms), c.text);
        EXPECT_EQ(ParseUtc(c.text), std::optional<int64_t>(c.ms)) << c.text;
    }
    for (const char* bad : {"", "2026-12-17T09:15:02Z", "2026-12-17 09:15:02.125Z",
                            "2026-12-17T09:15:02.125", "2026-12-17T09:15:02.125Zx",
                            "2026-+2-17T09:15:02.125Z", "2026- 2-17T09:15:02.125Z", "2026-13-17T09:15:02.125Z",
                            "2026-02-29T09:15:02.125Z", "2026-04-31T09:15:02.125Z", "2026-12-17T24:00:00.000Z",
                            "2026-12-17T09:60:02.125Z", "2026-12-17T09:15:60.125Z", "2026-00-17T09:15:02.125Z"})
        EXPECT_EQ(ParseUtc(bad), std::nullopt) << bad;
}

TEST(SidecarUtf8, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(ToValidUtf8("two.txt"), "two.txt");
    EXPECT_EQ(ToValidUtf8("d\xC3\xBC.txt"), "d\xC3\xBC.txt");             // ü stays
    EXPECT_EQ(ToValidUtf8("a\xFF" "b.txt"), "a\xEF\xBF\xBD" "b.txt");
}

TEST_F(SidecarTest, CountLinesCountsLineFeeds) {
    const struct { std::string text; int64_t lines; } cases[] = {
        {"", 0},
        {"0.000000\t0.000000\r\n", 1},
        {SampleLines(3), 3},
        {SampleLines(2) + "0.5000", 2},              // a cut-short last line is no line
        {std::string(3 << 20, 'x') + "\n\n", 2},      // beyond one read buffer
    };
    for (const auto& c : cases) {
        Write(dir + "/f.txt", c.text);
        EXPECT_EQ(CountLines(dir + "/f.txt"), std::optional<int64_t>(c.lines));
    }
    EXPECT_EQ(CountLines(dir + "/missing.txt"), std::optional<int64_t>(0));
}

TEST_F(SidecarTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = dir + "/s.json";
    Write(path, "old");
    ASSERT_TRUE(WriteFileAtomically(path, "new content"));
    EXPECT_EQ(Read(path), "new content");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left beside it";

    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir + "/no/such/s.json", "x", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// ---- Whose sidecar --------------------------------------------------------

TEST_F(SidecarTest, LoadTellsOursFromForeignAndMalformed) {
    const std::string path = dir + "/two.json";
    const std::string ours = SidecarToJson(Doc("two.txt"));
    const struct { const char* what; std::string text; SidecarState state; } cases[] = {
        {"ours", ours, SidecarState::Ours},
        {"empty", "", SidecarState::Foreign},
        {"not JSON", "SoftwareName: quillPath1_v1\n", SidecarState::Foreign},
        {"an array", "[1, 2]", SidecarState::Foreign},
        {"another program", R"({"SoftwareName": "other", "SampleFile": "two.txt"})",
         SidecarState::Foreign},
        {"no name", R"({"SampleFile": "two.txt", "Recordings": []})", SidecarState::Foreign},
        {"another sample file", R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.csv"})",
         SidecarState::Foreign},
        {"no recordings", R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt"})",
         SidecarState::Malformed},
        {"a recording without its lines",
         R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt",
             "Recordings": [{"StartDateTime": "x", "SamplingPeriodMs": 50}]})",
         SidecarState::Malformed},
        {"a period of 0",
         R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt",
             "Recordings": [{"StartDateTime": "x", "SamplingPeriodMs": 0, "FirstLine": 1,
                             "LineCount": 0, "StopReason": "closed"}]})",
         SidecarState::Malformed},
    };
    for (const auto& c : cases) {
        Write(path, c.text);
        EXPECT_EQ(LoadSidecar(path, "two.txt").state, c.state) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(LoadSidecar(path, "two.txt").state, SidecarState::Missing);
    std::filesystem::create_directory(path);
    EXPECT_EQ(LoadSidecar(path, "two.txt").state, SidecarState::Foreign) << "a folder";
}

TEST_F(SidecarTest, DocumentSurvivesWriteAndLoad) {
    SidecarDocument doc = Doc("two.txt");
    doc.softwareVersion = "2.3.4.5";
    doc.recordings.push_back({"2026-12-17T09:15:02.125Z", 50, 1, 1200, "right button",
                              {{431, 2, 61.3}}, {{900, 4000}}, {1920, 1080}, {201, 202}});
    doc.recordings.push_back({"2026-12-17T09:20:00.000Z", 1, 1201, 0, "closed", {}, {}, {800, 600}, {0, 0}});
    doc.markers.push_back({"2026-12-17T09:14:58.002Z", "red", {1058, 136}, {0.5, 0.5}});
    doc.markers.push_back({"2026-12-17T09:14:59.000Z", "white", {933, 261}, {0.0, -0.0}});
    Write(dir + "/two.json", SidecarToJson(doc));
    EXPECT_EQ(Load(dir + "/two.txt"), doc);
}

TEST_F(SidecarTest, WrittenShapeHasTheNamesInOrder) {
    const std::string target = dir + "/two.txt";
    SidecarJournal journal("9.8.7.6");
    journal.AddMarker(1'797'498'898'002, MarkerColour::Red, 1058, 136);
    ASSERT_EQ(journal.Open(target, 0), JournalStatus::Ok);
    journal.BeginRecording(Start());
    journal.UpdateTicks({{431, 1, 61.3}}, {{900, 4000}});
    journal.EndRecording(StopReason::RightButton, 1200);
    ASSERT_EQ(journal.Save(), JournalStatus::Ok);

    const Json j = Json::parse(Read(dir + "/two.json"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"SoftwareName", "SoftwareVersion", "SampleFile", "Columns",
                                              "X", "Y", "Grid", "Recordings", "Markers"}));
    EXPECT_EQ(j["SoftwareName"], "quillPath1_v1");
    EXPECT_EQ(j["SoftwareVersion"], "9.8.7.6");
    EXPECT_EQ(j["SampleFile"], "two.txt");
    EXPECT_EQ(j["Columns"], Json::parse(R"(["X", "Y"])"));
    EXPECT_EQ(j["Grid"], Json::parse(R"({"ClientRect": [683, 11, 500, 500], "Origin": [933, 261],
                                          "PixelsPerUnit": 250})"));
    EXPECT_EQ(j["Recordings"][0], Json::parse(R"(
        {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50, "SamplingFrequency": 20.0,
         "FirstLine": 1, "LineCount": 1200, "StopReason": "right button",
         "LateRuns": [{"FirstLine": 431, "Count": 1, "MaxLateMs": 61.3}],
         "SkippedTicks": [{"AfterLine": 900, "Count": 4000}],
         "ScreenSize": [1920, 1080], "ClientOrigin": [201, 202]})"));
    EXPECT_EQ(j["Markers"], Json::parse(R"(
        [{"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "red", "ClientPixel": [1058, 136],
          "Grid": [0.5, 0.5]}])"));
}

// ---- Journal: recordings ----------------------------------------------------

TEST_F(SidecarTest, TwoRecordingsIntoOneFileAccountForEveryLine) {
    const std::string target = dir + "/two.txt";
    SidecarJournal journal;
    Write(target, "");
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

TEST_F(SidecarTest, TwoRecordingsWithoutChoosingAgainFollowEachOther) {
    const std::string target = dir + "/two.txt";
    SidecarJournal journal;
    journal.Open(target, 0);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::RightButton, 4);
    journal.BeginRecording(Start());
    EXPECT_EQ(journal.CurrentFirstLine(), 5);
    journal.EndRecording(StopReason::RightButton, 0);  // started and stopped between ticks
    journal.BeginRecording(Start());
    EXPECT_EQ(journal.CurrentFirstLine(), 5);
}

TEST_F(SidecarTest, LinesFromBeforeAreCountedIntoFirstLine) {
    const std::string target = dir + "/old.txt";
    Write(target, SampleLines(3));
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

TEST_F(SidecarTest, StaleRecordingEntryBecomesInterrupted) {
    const std::string target = dir + "/two.txt";
    SidecarDocument before = Doc("two.txt");
    before.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 50, 1, 4, "right button"));
    before.recordings.push_back(Entry("2026-12-17T09:16:00.000Z", 50, 5, 2, "recording"));  // killed
    Write(dir + "/two.json", SidecarToJson(before));
    Write(target, SampleLines(11));  // 7 lines reached the file after the last save

    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);
    SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 2u);
    EXPECT_EQ(doc.recordings[0], before.recordings[0]);
    EXPECT_EQ(doc.recordings[1].lineCount, 7);
    EXPECT_EQ(doc.recordings[1].stopReason, "interrupted");

    journal.BeginRecording(Start());
    journal.Save();
    doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 3u);
    EXPECT_EQ(doc.recordings[2].firstLine, 12);
}

TEST_F(SidecarTest, OurSidecarBesideAnEmptySampleFileStartsAfresh) {
    const std::string target = dir + "/two.txt";
    SidecarDocument before = Doc("two.txt");
    before.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 50, 1, 40, "right button"));
    before.markers.push_back({"2026-12-17T09:15:01.000Z", "red", {0, 0}, {-3.732, 1.044}});
    Write(dir + "/two.json", SidecarToJson(before));
    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target), JournalStatus::Ok);  // two.txt does not exist
    const SidecarDocument doc = Load(target);
    EXPECT_TRUE(doc.recordings.empty());
    EXPECT_TRUE(doc.markers.empty());
}

TEST_F(SidecarTest, PeriodInForceIsWrittenAndZeroCountsAsOne) {
    const struct { int period; int written; double frequency; } cases[] = {
        {50, 50, 20.0}, {1, 1, 1000.0}, {0, 1, 1000.0}, {3, 3, 1000.0 / 3},
    };
    for (const auto& c : cases) {
        const std::string target = dir + "/p" + std::to_string(c.period) + ".txt";
        SidecarJournal journal;
        journal.Open(target, 0);
        journal.BeginRecording(Start(c.period));
        journal.Save();
        const Json j = Json::parse(Read(SidecarPathFor(target)));
        EXPECT_EQ(j["Recordings"][0]["SamplingPeriodMs"], c.written) << c.period;
        EXPECT_DOUBLE_EQ(j["Recordings"][0]["SamplingFrequency"].get<double>(), c.frequency);
    }
}

TEST_F(SidecarTest, StopReasonsAreWrittenAsText) {
    const struct { StopReason reason; const char* text; } cases[] = {
        {StopReason::Recording, "recording"},     {StopReason::RightButton, "right button"},
        {StopReason::Closed, "closed"},           {StopReason::Signal, "signal"},
        {StopReason::DisplayLost, "display lost"}, {StopReason::WriteFailed, "write failed"},
        {StopReason::TargetChanged, "target changed"}, {StopReason::Duration, "duration"},
        {StopReason::Interrupted, "interrupted"},
    };
    for (const auto& c : cases) EXPECT_STREQ(StopReasonText(c.reason), c.text);

    const std::string target = dir + "/full.txt";
    SidecarJournal journal;
    journal.Open(target, 0);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::WriteFailed, 17);
    journal.Save();
    const SidecarDocument doc = Load(target);
    ASSERT_EQ(doc.recordings.size(), 1u);
    EXPECT_EQ(doc.recordings[0].stopReason, "write failed");
    EXPECT_EQ(doc.recordings[0].lineCount, 17);
}

TEST_F(SidecarTest, ChoosingANewTargetWhileRecordingEndsTheOldEntry) {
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
TEST_F(SidecarTest, TicksGivenWhileRecordingReplaceThoseGivenBefore) {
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

// ---- Journal: markers -------------------------------------------------------

TEST_F(SidecarTest, MarkersCarryColourAndGridAlsoWhenPlacedBeforeATarget) {
    SidecarJournal journal;
    journal.AddMarker(1000, MarkerColour::White, 933, 261);  // before any target: held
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

// ---- Journal: files that are not ours ---------------------------------------

TEST_F(SidecarTest, ForeignFileOfTheSidecarsNameIsLeftByteForByte) {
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
        Write(sidecar, c.text);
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
        EXPECT_EQ(Read(sidecar), c.text);
    }
}

TEST_F(SidecarTest, UnwritableFolderIsReportedOnceAndRecordingGoesOn) {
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

TEST_F(SidecarTest, PathsThatAreNotUtf8AreWrittenWithReplacementCharacters) {
    const std::string target = dir + "/caf\xE9.txt";  // Latin-1 é
    SidecarJournal journal;
    ASSERT_EQ(journal.Open(target, 0), JournalStatus::Ok);
    journal.BeginRecording(Start());
    journal.EndRecording(StopReason::RightButton, 1);
    journal.Save();
    const Json j = Json::parse(Read(dir + "/caf\xE9.json"));
    EXPECT_EQ(j["SampleFile"], "caf\xEF\xBF\xBD.txt");

    // Chosen again, it is still recognised as ours and extended.
    AppendLines(target, 1);
    SidecarJournal again;
    ASSERT_EQ(again.Open(target), JournalStatus::Ok);
    again.BeginRecording(Start());
    again.Save();
    EXPECT_EQ(Load(target).recordings.size(), 2u);
}

TEST_F(SidecarTest, SwitchedOffTouchesNoFile) {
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

}  // namespace
