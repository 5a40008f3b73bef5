// The sidecar's document: its path, UTF-8 repair, the JSON it writes, what
// it reads back, whose file a sidecar is, and the stop reasons' texts.
#include "app/sidecar/sidecar_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <cstring>
#include <set>

#include "recording_entry.h"
#include "temp_folder.h"

namespace {

using namespace qp;
using qp::test::Entry;
using Json = nlohmann::ordered_json;

SidecarDocument Doc(const char* sampleFile) {
    SidecarDocument doc;
    doc.sampleFile = sampleFile;
    return doc;
}

class SidecarDocumentTest : public ::testing::Test {
protected:
    TempFolder folder{"sidecar"};
    const std::string dir = folder.Path();
};

// ---- Names ------------------------------------------------------------------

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

TEST(SidecarDocument, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(ToValidUtf8("two.txt"), "two.txt");
    EXPECT_EQ(ToValidUtf8("d\xC3\xBC.txt"), "d\xC3\xBC.txt");             // ü stays
    EXPECT_EQ(ToValidUtf8("a\xFF" "b.txt"), "a\xEF\xBF\xBD" "b.txt");
}

// ---- JSON and whose sidecar ------------------------------------------------

TEST_F(SidecarDocumentTest, LoadTellsOursFromForeignAndMalformed) {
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
        WriteFile(path, c.text);
        EXPECT_EQ(LoadSidecar(path, "two.txt").state, c.state) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(LoadSidecar(path, "two.txt").state, SidecarState::Missing);
    std::filesystem::create_directory(path);
    EXPECT_EQ(LoadSidecar(path, "two.txt").state, SidecarState::Foreign) << "a folder";
}

// Every member the document holds is written and read back as it was.
TEST_F(SidecarDocumentTest, DocumentsSurviveWriteAndLoad) {
    // Recordings with their runs, skips, place and label; markers; events
    // with and without a recording.
    SidecarDocument full = Doc("two.txt");
    full.softwareVersion = "2.3.4.5";
    full.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 50, 1, 1200, "right button",
                                    {{431, 2, 61.3}}, {{900, 4000}}, {1920, 1080}, {201, 202}));
    full.recordings.push_back(Entry("2026-12-17T09:20:00.000Z", 1, 1201, 0, "command", {}, {}, {800, 600}, {0, 0}));
    full.recordings.back().label = "trial \"2\", \u00e9";
    full.recordings.front().windowMoves = {{700, {321, 202}}, {1200, {-40, 1100}}};
    // An entry read without a ClientOrigin is written without one again.
    full.recordings.back().clientOrigin = {};
    full.recordings.back().clientOriginKnown = false;
    full.markers.push_back({"2026-12-17T09:14:58.002Z", "red", {1058, 136}, {0.5, 0.5}});
    full.markers.push_back({"2026-12-17T09:14:59.000Z", "white", {933, 261}, {0.0, -0.0}});
    full.events.push_back({"2026-12-17T09:14:59.500Z", std::nullopt, std::nullopt, std::nullopt});
    full.events.push_back({"2026-12-17T09:20:01.000Z", 2, 1250, "stimulus on"});

    // Timing, Scheduling (granted and refused) and the listed counts of a
    // capped list.
    SidecarDocument timed = Doc("two.txt");
    RecordingEntry a = Entry("2026-12-17T09:15:02.125Z", 1, 1, 30000, "right button",
                             {{431, 2, 61.3}, {900, 1, 2.0}}, {{1000, 4000}}, {1920, 1080}, {201, 202});
    a.timing = TimingEntry{973.214, 0.9731, 0.05, 1.21, 24.0, 0.31, 29190, 5, 7, 1, 4000};
    a.scheduling = SchedulingEntry{"realtime", "SCHED_FIFO", 10, "direct", ""};
    a.lateRunsListed = 2;
    a.windowMoves = {{5, {0, 0}}};
    a.windowMovesListed = 1;
    RecordingEntry b = Entry("2026-12-17T09:20:00.000Z", 50, 30001, 10, "closed", {}, {}, {800, 600}, {0, 0});
    b.scheduling = SchedulingEntry{"normal", "", 0, "", "direct: Operation not permitted; RealtimeKit: no bus"};
    timed.recordings = {a, b};

    // A recording published on the lab streaming layer, suspended once.
    SidecarDocument streamed = Doc("two.txt");
    RecordingEntry s = Entry("2026-12-17T09:15:02.125Z", 5, 1, 4000, "command",
                             {}, {{1200, 720000, 8812.062125}}, {1920, 1080}, {201, 202});
    s.lsl = LslEntry{"quillPath1_v1@lab-1000-00000000deadbeef", 4802.257125, 3};
    streamed.recordings = {s};

    const struct { const char* what; SidecarDocument doc; } cases[] = {
        {"recordings, markers and events", full},
        {"timing, scheduling and listed counts", timed},
        {"the lab streaming layer's stream and a skip's time on its clock", streamed},
    };
    for (const auto& c : cases) {
        WriteFile(dir + "/two.json", SidecarToJson(c.doc));
        const LoadedSidecar loaded = LoadSidecar(dir + "/two.json", "two.txt");
        EXPECT_EQ(loaded.state, SidecarState::Ours) << c.what << ": " << loaded.detail;
        EXPECT_EQ(loaded.doc, c.doc) << c.what;
    }
}

TEST(SidecarDocument, WrittenShapeHasTheNamesInOrder) {
    SidecarDocument doc = Doc("two.txt");
    doc.softwareVersion = "9.8.7.6";
    doc.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 50, 1, 1200, "right button",
                                   {{431, 1, 61.3}}, {{900, 4000}}, {3840, 2160}, {402, 404}));
    doc.recordings.back().scale = 2;
    doc.markers.push_back({"2026-12-17T09:14:58.002Z", "red", {1058, 136}, {0.5, 0.5}});

    const Json j = Json::parse(SidecarToJson(doc));
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"SoftwareName", "SoftwareVersion", "SampleFile", "Columns",
                                              "X", "Y", "Grid", "Recordings", "Markers", "Events"}));
    EXPECT_EQ(j["SoftwareName"], "quillPath1_v1");
    EXPECT_EQ(j["SoftwareVersion"], "9.8.7.6");
    EXPECT_EQ(j["SampleFile"], "two.txt");
    EXPECT_EQ(j["Columns"], Json::parse(R"(["X", "Y"])"));
    EXPECT_EQ(j["Grid"], Json::parse(R"({"ClientRect": [683, 11, 500, 500], "Origin": [933, 261],
                                          "PixelsPerUnit": 250})"));
    EXPECT_EQ(j["Recordings"][0], Json::parse(R"(
        {"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50, "SamplingFrequency": 20.0,
         "FirstLine": 1, "LineCount": 1200, "StopReason": "right button", "Label": null,
         "LateRuns": [{"FirstLine": 431, "Count": 1, "MaxLateMs": 61.3}],
         "SkippedTicks": [{"AfterLine": 900, "Count": 4000}],
         "ScreenSize": [3840, 2160], "ClientOrigin": [402, 404], "WindowMoves": [], "Scale": 2})"));
    EXPECT_EQ(j["Markers"], Json::parse(R"(
        [{"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "red", "ClientPixel": [1058, 136],
          "Grid": [0.5, 0.5]}])"));
    EXPECT_EQ(j["Events"], Json::array());
}

// Each reason has a text of its own, and the texts are the ones readers of
// the sidecar are told to expect (docs/sidecar.md, a recording's StopReason).
TEST(SidecarDocument, EveryStopReasonHasItsOwnDocumentedText) {
    const std::set<std::string> documented = {
        "right button", "closed", "signal", "display lost", "write failed", "target changed",
        "period changed", "duration", "interrupted", "recording", "command",
    };
    std::set<std::string> texts;
    for (int i = 0; i < int(documented.size()); ++i) texts.insert(StopReasonText(static_cast<StopReason>(i)));
    EXPECT_EQ(texts, documented);
}

// The text is the JSON library's indented form, except that each late run
// and skip takes one line of its own.
TEST(SidecarDocument, EachLateRunAndSkipTakesOneLine) {
    SidecarDocument doc = Doc("two.txt");
    doc.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 1, 1, 30000, "right button",
                                   {{431, 2, 61.3}, {900, 1, 2.0}}, {{1000, 4000}}, {1920, 1080}, {201, 202}));
    doc.recordings[0].timing = TimingEntry{973.214, 0.9731, 0.05, 1.21, 24.0, 0.31, 29190, 2, 3, 1, 4000};
    doc.recordings[0].windowMoves = {{500, {-3, 40}}, {501, {0, 41}}};
    doc.markers.push_back({"2026-12-17T09:14:58.002Z", "red", {1058, 136}, {0.5, 0.5}});
    const std::string text = SidecarToJson(doc);
    EXPECT_NE(text.find("\n        {\"FirstLine\": 431, \"Count\": 2, \"MaxLateMs\": 61.3},\n"
                        "        {\"FirstLine\": 900, \"Count\": 1, \"MaxLateMs\": 2.0}\n      ],\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\n        {\"AfterLine\": 1000, \"Count\": 4000}\n      ],\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        {\"Line\": 500, \"ClientOrigin\": [-3, 40]},\n"
                        "        {\"Line\": 501, \"ClientOrigin\": [0, 41]}\n      ],\n"),
              std::string::npos) << text;
    // Without lists, every value on a line of its own as the library writes it.
    doc.recordings[0].lateRuns.clear();
    doc.recordings[0].skippedTicks.clear();
    doc.recordings[0].windowMoves.clear();
    const std::string plain = SidecarToJson(doc);
    EXPECT_EQ(plain, Json::parse(plain).dump(2) + "\n");
}

// Millisecond figures are written to the microsecond, without the binary
// noise of the clock's arithmetic.
TEST(SidecarDocument, MillisecondFiguresAreWrittenToTheMicrosecond) {
    SidecarDocument doc = Doc("two.txt");
    doc.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 1, 1, 30000, "right button",
                                   {{431, 2, 149.4299800000008}, {900, 1, 0.0004999}}, {}, {1920, 1080}, {201, 202}));
    doc.recordings[0].timing = TimingEntry{973.214, 0.9731, 0.0500000001, 1.2104999, 149.4299800000008, 0.31000000004,
                                           29190, 2, 3, 1, 4000};
    const std::string text = SidecarToJson(doc);
    EXPECT_NE(text.find("{\"FirstLine\": 431, \"Count\": 2, \"MaxLateMs\": 149.43},"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"FirstLine\": 900, \"Count\": 1, \"MaxLateMs\": 0.0}"), std::string::npos) << text;
    const Json timing = Json::parse(text)["Recordings"][0]["Timing"];
    EXPECT_EQ(timing["LateMsP50"].dump(), "0.05");
    EXPECT_EQ(timing["LateMsP99"].dump(), "1.21");
    EXPECT_EQ(timing["LateMsMax"].dump(), "149.43");
    EXPECT_EQ(timing["QueryMsP99"].dump(), "0.31");
    EXPECT_EQ(timing["ReadingsPerSecond"], 973.214) << "not a duration: as it is";
}

// Timing and Scheduling are read strictly like every member the tool knows.
TEST_F(SidecarDocumentTest, TimingAndSchedulingOfTheWrongKindOrRangeAreMalformed) {
    SidecarDocument doc = Doc("two.txt");
    doc.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 1, 1, 10, "closed", {}, {}, {800, 600}, {0, 0}));
    doc.recordings[0].timing = TimingEntry{990.5, 0.9731, 0.05, 1.21, 24.0, 0.31, 10, 0, 0, 0, 0};
    doc.recordings[0].scheduling = SchedulingEntry{"realtime", "SCHED_FIFO", 10, "direct", ""};
    const std::string good = SidecarToJson(doc);
    const struct { const char* from; const char* to; const char* says; } cases[] = {
        {"\"OnTimeShare\": 0.9731", "\"OnTimeShare\": 1.5", "OnTimeShare must be a number from 0 to 1"},
        {"\"LateMsP99\": 1.21", "\"LateMsP99\": -1", "LateMsP99 must be a number from 0"},
        {"\"ReadingsPerSecond\": 990.5,", "", "ReadingsPerSecond is missing"},
        {"\"Readings\": 10", "\"Readings\": 2.5", "Readings must be a whole number"},
        {"\"SchedulingPriority\": 10", "\"SchedulingPriority\": 0", "SchedulingPriority must be a whole number from 1 to 99"},
        {"\"Scheduling\": \"realtime\"", "\"Scheduling\": 1", "Scheduling must be text"},
        {"\"LateRuns\": []", "\"LateRunsListed\": -1, \"LateRuns\": []", "LateRunsListed must be a whole number"},
    };
    for (const auto& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from << " in " << text;
        text.replace(at, std::strlen(c.from), c.to);
        WriteFile(dir + "/two.json", text);
        const LoadedSidecar loaded = LoadSidecar(dir + "/two.json", "two.txt");
        EXPECT_EQ(loaded.state, SidecarState::Malformed) << c.to;
        EXPECT_NE(loaded.detail.find(c.says), std::string::npos) << loaded.detail;
    }
}

}  // namespace
