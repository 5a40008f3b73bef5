// Loading a sidecar strictly: every known member checked for kind, sign and
// range as written, unknown members skipped, a damaged sidecar of ours told
// from another program's file, and one over the size limit never read; the
// recorder then goes on without a sidecar and says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/sidecar/reader_limits.h"
#include "app/sidecar/sidecar_journal.h"
#include "recording_entry.h"
#include "temp_folder.h"

namespace {

using namespace qp;
using qp::test::Entry;

class SidecarParse : public ::testing::Test {
protected:
    void SetUp() override {
        dir = folder.Path();
        path = dir + "/two.json";
    }

    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() const { return ReadFile(path); }

    TempFolder folder{"sidecar_parse"};
    std::string dir, path;
};

// Our sidecar for two.txt with one recording whose fields are `fields`.
std::string WithRecording(const std::string& fields, const std::string& markers = "[]") {
    return R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt", "Recordings": [{)" + fields +
           R"(}], "Markers": )" + markers + "}";
}
const std::string kFields =
    R"("StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 50, "StopReason": "closed", )";
// The same with one recording of one line and the events `events`.
std::string WithEvents(const std::string& events) {
    std::string text = WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)");
    text.pop_back();
    return text + R"(, "Events": )" + events + "}";
}

TEST_F(SidecarParse, EveryKnownMemberIsCheckedAsWritten) {
    const struct {
        const char* what;
        std::string text;
        const char* detail;  // part of the message
    } cases[] = {
        {"fraction for a whole number", WithRecording(kFields + R"("FirstLine": 59.9, "LineCount": 1)"),
         "recording 1: FirstLine must be a whole number from 1 to 1000000000000, not 59.9"},
        {"whole number written as a decimal", WithRecording(kFields + R"("FirstLine": 20.0, "LineCount": 1)"),
         "FirstLine must be a whole number"},
        {"beyond 64 bits", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 18446744073709551616)"),
         "LineCount must be a whole number"},
        {"beyond int64", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 9223372036854775808)"),
         "not 9223372036854775808"},
        {"wrapped period",
         WithRecording(R"("StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 4294967316, )"
                       R"("StopReason": "closed", "FirstLine": 1, "LineCount": 1)"),
         "SamplingPeriodMs must be a whole number from 1 to 2147483647, not 4294967316"},
        {"negative skip",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "SkippedTicks": [{"AfterLine": 1, "Count": -4}])"),
         "recording 1, skipped ticks 1: Count must be a whole number from 0 to 1000000000000, not -4"},
        {"lateness beyond the limit",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "LateRuns": [{"FirstLine": 1, "Count": 1, "MaxLateMs": 1e308}])"),
         "recording 1, late run 1: MaxLateMs must be a number from 0 to 1000000000000000, not 1e308"},
        {"an empty late run", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "LateRuns": [{}])"),
         "recording 1, late run 1: FirstLine is missing"},
        {"text for a number", WithRecording(kFields + R"("FirstLine": "1", "LineCount": 1)"),
         "FirstLine must be a whole number from 1 to 1000000000000, not text"},
        {"a required member missing", WithRecording(kFields + R"("FirstLine": 1)"), "recording 1: LineCount is missing"},
        {"a member twice", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "FirstLine": 2)"),
         "recording 1: FirstLine appears twice"},
        {"a time of another form", WithRecording(R"("StartDateTime": "2026-12-17 09:15:02", "SamplingPeriodMs": 50, )"
                                                 R"("StopReason": "closed", "FirstLine": 1, "LineCount": 1)"),
         "StartDateTime must be a UTC time"},
        {"an impossible date", WithRecording(R"("StartDateTime": "2026-02-30T09:15:02.125Z", "SamplingPeriodMs": 50, )"
                                             R"("StopReason": "closed", "FirstLine": 1, "LineCount": 1)"),
         "StartDateTime must be a UTC time"},
        {"a pixel beyond int", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)",
                                             R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Colour": "red", )"
                                             R"("ClientPixel": [2147483648, 0], "Grid": [0, 0]}])"),
         "marker 1: each value of ClientPixel must be a whole number from -2147483648 to 2147483647, not 2147483648"},
        {"three numbers for a pixel", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)",
                                                    R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Colour": "red", )"
                                                    R"("ClientPixel": [1, 2, 3], "Grid": [0, 0]}])"),
         "marker 1: ClientPixel must hold 2 numbers, not 3"},
        {"a scale beyond 4", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Scale": 5)"),
         "recording 1: Scale must be a whole number from 1 to 4, not 5"},
        {"a scale of 0", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Scale": 0)"),
         "Scale must be a whole number from 1 to 4, not 0"},
        {"a fractional scale", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Scale": 1.5)"),
         "Scale must be a whole number from 1 to 4, not 1.5"},
        {"an object for an array", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "SkippedTicks": {})"),
         "SkippedTicks must be an array, not an object"},
        {"a label that is not text", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Label": 5)"),
         "recording 1: Label must be text or null, not 5"},
        {"a window move past the last line",
         WithRecording(kFields + R"("FirstLine": 3, "LineCount": 2, "WindowMoves": [{"Line": 5, "ClientOrigin": [0, 0]}])"),
         "recording 1: window move 1: Line 5 is past the recording's last line"},
        {"a window move before the first line",
         WithRecording(kFields + R"("FirstLine": 3, "LineCount": 2, "WindowMoves": [{"Line": 2, "ClientOrigin": [0, 0]}])"),
         "window move 1: Line 2 comes before the recording's first line"},
        {"two window moves at one line",
         WithRecording(kFields + R"("FirstLine": 3, "LineCount": 2, "WindowMoves": [{"Line": 4, "ClientOrigin": [0, 0]}, )"
                                 R"({"Line": 4, "ClientOrigin": [1, 0]}])"),
         "window move 2: Line 4 does not come after the line of the move before it"},
        {"a window move without its place",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 2, "WindowMoves": [{"Line": 2}])"),
         "recording 1, window move 1: ClientOrigin is missing"},
        {"a window move to three numbers",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 2, "WindowMoves": [{"Line": 2, "ClientOrigin": [1, 2, 3]}])"),
         "window move 1: ClientOrigin must hold 2 numbers, not 3"},
        {"a window move to a fraction",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 2, "WindowMoves": [{"Line": 2, "ClientOrigin": [1.5, 2]}])"),
         "window move 1: each value of ClientOrigin must be a whole number from -2147483648 to 2147483647, not 1.5"},
        {"events as an object", WithEvents("{}"), "Events must be an array, not an object"},
        {"an event's recording 0",
         WithEvents(R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Recording": 0, "Line": 1, "Label": null}])"),
         "event 1: Recording must be a whole number from 1 to 2147483647 or null, not 0"},
        {"an event's line a fraction",
         WithEvents(R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Recording": 1, "Line": 1.5, "Label": null}])"),
         "event 1: Line must be a whole number from 1 to 1000000000000 or null, not 1.5"},
        {"an event's label a list",
         WithEvents(R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Recording": null, "Line": null, "Label": []}])"),
         "event 1: Label must be text or null, not an array"},
        {"an event without its label",
         WithEvents(R"([{"DateTime": "2026-12-17T09:15:02.125Z", "Recording": null, "Line": null}])"),
         "event 1: Label is missing"},
        {"an event at no time",
         WithEvents(R"([{"DateTime": null, "Recording": null, "Line": null, "Label": null}])"),
         "event 1: DateTime must be a UTC time"},
        {"a stream without its source id",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Lsl": {"FirstDeadlineLslTime": 1.5, )"
                                 R"("DroppedSamples": 0})"),
         "recording 1: SourceId is missing"},
        {"a stream's time before its clock began",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Lsl": {"SourceId": "a", )"
                                 R"("FirstDeadlineLslTime": -0.5, "DroppedSamples": 0})"),
         "FirstDeadlineLslTime must be a number from 0 to 1000000000000, not -0.5"},
        {"a stream's drops as text",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Lsl": {"SourceId": "a", )"
                                 R"("FirstDeadlineLslTime": 1.5, "DroppedSamples": "none"})"),
         "DroppedSamples must be a whole number from 0 to 1000000000000, not text"},
        {"a stream that is a name",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "Lsl": "quillPath1_v1")"),
         "recording 1: Lsl must be an object, not text"},
        {"a skip's stream time out of range",
         WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1, "SkippedTicks": [{"AfterLine": 1, "Count": 4, )"
                                 R"("LslTime": 1e13}])"),
         "recording 1, skipped ticks 1: LslTime must be a number from 0 to 1000000000000, not 1e13"},
        {"a column's units not in words",
         R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt", "X": {"Units": 250}, "Recordings": []})",
         "Units must be text, not 250"},
        {"damaged: cut short", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)").substr(0, 90),
         "is this tool's sidecar, damaged: parse error"},
        {"damaged: bytes after the end", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)") + "\n}x",
         "is this tool's sidecar, damaged"},
        {"damaged: bytes after a NUL", WithRecording(kFields + R"("FirstLine": 1, "LineCount": 1)") + std::string("\0}", 2),
         "damaged: bytes after the end of the document"},
        {"damaged before our name", R"({"Recordings": [}, "SoftwareName" : "quillPath1_v1", "SampleFile": "two.txt"})",
         "is this tool's sidecar, damaged"},
        {"an unknown member nested 100,000 deep",
         R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt", "Future": )" + std::string(100000, '[') +
             std::string(100000, ']') + R"(, "Recordings": []})",
         "damaged: arrays and objects nested deeper than 64"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const LoadedSidecar loaded = LoadSidecar(path, "two.txt");
        EXPECT_EQ(loaded.state, SidecarState::Malformed) << c.what << ": " << loaded.detail;
        EXPECT_NE(loaded.detail.find(c.detail), std::string::npos) << c.what << ": " << loaded.detail;
        EXPECT_EQ(loaded.detail.rfind(path, 0), 0u) << c.what << ": the message names the sidecar first";
    }
}

TEST_F(SidecarParse, AnotherProgramsFileIsForeignWhateverItHolds) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"another name before bad members", R"({"SoftwareName": "other", "Recordings": [{"FirstLine": 2.5}]})"},
        {"bad members before another name", R"({"Recordings": [{"FirstLine": -1}], "SoftwareName": "other"})"},
        {"our name as a number", R"({"SoftwareName": 1, "SampleFile": "two.txt", "Recordings": []})"},
        {"our name as an object", R"({"SoftwareName": {"quillPath1_v1": 1}, "SampleFile": "two.txt", "Recordings": []})"},
        {"ours for another file, damaged", R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.csv", "Rec)"},
        {"not JSON", "SoftwareName = quillPath1_v1"},
        {"damaged before our name, which is beyond the first 4 KiB",
         "{\"Pad\": \"" + std::string(5000, 'x') + R"(", [, "SoftwareName": "quillPath1_v1", "SampleFile": "two.txt"})"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const LoadedSidecar loaded = LoadSidecar(path, "two.txt");
        EXPECT_EQ(loaded.state, SidecarState::Foreign) << c.what << ": " << loaded.detail;
    }
}

TEST_F(SidecarParse, UnknownMembersAreSkippedAndKnownOnesKept) {
    Write(R"({"Future": {"Deep": [[[1e300, -1, "x"]]], "N": 18446744073709551616},
             "SoftwareName": "quillPath1_v1", "SoftwareVersion": "9.0", "SampleFile": "two.txt",
             "X": {"Description": "d", "More": [1, 2]}, "Columns": ["X", "Y", "Z"],
             "Grid": {"ClientRect": [1, 2, 3, 4], "Origin": [5, 6], "PixelsPerUnit": 7, "Skew": 0.5},
             "Recordings": [{"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 2147483647,
                             "SamplingFrequency": 4.656612875245797e-07, "FirstLine": 1000000000000,
                             "LineCount": 0, "StopReason": "a reason of a later version", "Later": [],
                             "LateRuns": [{"FirstLine": 3, "Count": 2, "MaxLateMs": 61.5, "Why": "x"}],
                             "SkippedTicks": [{"AfterLine": 0, "Count": 1000000000000}],
                             "ScreenSize": [1920, 1080], "ClientOrigin": [-2147483648, 2147483647], "Scale": 3},
                            {"StartDateTime": "2026-12-17T09:16:00.000Z", "SamplingPeriodMs": 10, "FirstLine": 1,
                             "LineCount": 0, "StopReason": "closed"}],
             "Markers": [{"DateTime": "2026-12-17T09:14:58.002Z", "Colour": "mauve",
                          "ClientPixel": [2147483647, -2147483648], "Grid": [-1000000, 1e6]}]})");
    const LoadedSidecar loaded = LoadSidecar(path, "two.txt");
    ASSERT_EQ(loaded.state, SidecarState::Ours) << loaded.detail;
    SidecarDocument expected;
    expected.softwareVersion = "9.0";
    expected.sampleFile = "two.txt";
    expected.grid = {{1, 2, 3, 4}, {5, 6}, 7};
    expected.recordings.push_back(Entry("2026-12-17T09:15:02.125Z", 2147483647, 1000000000000, 0,
                                        "a reason of a later version", {{3, 2, 61.5}}, {{0, 1000000000000}},
                                        {1920, 1080}, {-2147483648, 2147483647}));
    expected.recordings.back().scale = 3;
    // Without a Scale (written before scaled displays were known): 1.
    expected.recordings.push_back(Entry("2026-12-17T09:16:00.000Z", 10, 1, 0, "closed"));
    expected.recordings.back().clientOriginKnown = false;  // nor a ClientOrigin: not placed on the screen
    expected.markers.push_back({"2026-12-17T09:14:58.002Z", "mauve", {2147483647, -2147483648}, {-1e6, 1e6}});
    EXPECT_EQ(loaded.doc, expected);
}

TEST_F(SidecarParse, OverTheSizeLimitIsNotRead) {
    Write(WithRecording(kFields + R"("FirstLine": 1, "LineCount": 0)"));
    std::filesystem::resize_file(path, kMaxSidecarBytes + 1);
    const LoadedSidecar loaded = LoadSidecar(path, "two.txt");
    EXPECT_EQ(loaded.state, SidecarState::TooLarge);
    EXPECT_NE(loaded.detail.find("larger than 64 MiB"), std::string::npos) << loaded.detail;

    // The recorder records without it, says so once and leaves it alone.
    std::ofstream(dir + "/two.txt", std::ios::binary) << "0.1\t0.2\n";
    const std::string before = Read();
    SidecarJournal journal;
    EXPECT_EQ(journal.Open(dir + "/two.txt"), JournalStatus::Foreign);
    const std::optional<std::string> report = journal.TakeReport();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("larger than 64 MiB"), std::string::npos) << *report;
    EXPECT_NE(report->find("without a sidecar"), std::string::npos) << *report;
    RecordingStart start;
    start.startUtcMs = 1'797'498'902'125;
    start.periodMs = 50;
    start.screenSize = {1920, 1080};
    journal.BeginRecording(start);
    journal.EndRecording(StopReason::RightButton, 3);
    journal.Save();
    EXPECT_FALSE(journal.TakeReport()) << "said once";
    EXPECT_TRUE(Read() == before) << "the sidecar was changed";
}

// The documented schema and the reader know the same members, each required
// or not alike: a member added to one of them and not to the other fails
// here, so the documented, the written (checked against the schema by the
// end-to-end tests) and the read format cannot drift apart.
using Json = nlohmann::json;

// A schema, with "#/$defs/NAME" references followed.
const Json& Resolved(const Json& root, const Json& schema) {
    if (!schema.contains("$ref")) return schema;
    const std::string ref = schema["$ref"];
    const std::string prefix = "#/$defs/";
    if (ref.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected reference " + ref);
    return Resolved(root, root.at("$defs").at(ref.substr(prefix.size())));
}

// The members of an object's schema, and of the objects inside it, as
// SidecarMembers writes their paths, with whether they are required.
void SchemaMembers(const Json& root, const Json& object, const std::string& prefix,
                   std::map<std::string, bool>& out) {
    const Json& schema = Resolved(root, object);
    if (!schema.contains("properties")) return;
    const Json required = schema.value("required", Json::array());
    for (const auto& [name, member] : schema["properties"].items()) {
        const std::string path = prefix + name;
        out[path] = std::find(required.begin(), required.end(), name) != required.end();
        const Json& value = Resolved(root, member);
        if (value.contains("properties")) SchemaMembers(root, value, path + ".", out);
        else if (value.contains("items")) SchemaMembers(root, value["items"], path + "[].", out);
    }
}

TEST(SidecarSchema, NamesTheMembersTheReaderKnows) {
    std::ifstream file(QP_SIDECAR_SCHEMA);
    ASSERT_TRUE(file) << "cannot read " << QP_SIDECAR_SCHEMA;
    const Json schema = Json::parse(file);
    std::map<std::string, bool> documented;
    SchemaMembers(schema, schema, "", documented);
    std::map<std::string, bool> read;
    for (const SidecarMember& m : SidecarMembers()) {
        EXPECT_TRUE(read.emplace(m.path, m.required).second) << m.path << " listed twice by the reader";
    }
    ASSERT_FALSE(read.empty());
    for (const auto& [path, required] : documented) {
        const auto it = read.find(path);
        if (it == read.end()) {
            ADD_FAILURE() << path << ": in the schema, unknown to the reader";
            continue;
        }
        EXPECT_EQ(required, it->second) << path << ": the schema says " << (required ? "required" : "optional")
                                        << ", the reader " << (it->second ? "required" : "optional");
    }
    for (const auto& [path, required] : read)
        EXPECT_TRUE(documented.count(path)) << path << ": known to the reader, missing from the schema";
}

}  // namespace
