// The sample-file reader: line times with skipped ticks, the recordings a
// sidecar describes, and whole files read with their sidecars: recordings,
// points, times, entries, markers, and the errors with their exit codes.
#include "app/analysis/sample_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sample_files.h"

namespace {

using namespace qp;

// ---- Line times and the recordings of a sidecar -----------------------------------

TEST(SampleReader, LineTimesAreNominalAndShiftedBySkips) {
    const struct { RecordingSpan span; std::vector<double> times; } cases[] = {
        {{1, 4, 50, {}}, {0, 50, 100, 150}},
        {{5, 6, 10, {{7, 2}, {3, 100}, {9, 1}}}, {0, 10, 20, 50, 60, 80}},  // before line 5: no shift
        {{1, 3, 1, {{1, 4000}}}, {0, 4001, 4002}},
        {{1, 2, 20, {{2, 5}}}, {0, 20}},  // after the last line: nothing to shift
        {{1, 0, 20, {}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LineTimes(c.span), c.times) << c.span.firstLine;
}

RecordingEntry EntryOf(int64_t firstLine, int64_t lineCount, const char* reason) {
    RecordingEntry r;
    r.samplingPeriodMs = 50;
    r.firstLine = firstLine;
    r.lineCount = lineCount;
    r.stopReason = reason;
    return r;
}

TEST(SampleReader, RecordingsFollowTheSidecarEntries) {
    using Spans = std::vector<std::pair<int64_t, int64_t>>;  // first line, lines
    const struct {
        const char* what;
        std::vector<RecordingEntry> entries;
        int64_t fileLines;
        Spans spans;  // empty with error set: disagreement
        const char* error;
    } cases[] = {
        {"two in a row", {EntryOf(1, 5, "right button"), EntryOf(6, 3, "closed")}, 8, {{1, 5}, {6, 3}}, nullptr},
        {"lines from before", {EntryOf(4, 3, "right button")}, 6, {{4, 3}}, nullptr},
        {"lines after a finished entry stay out", {EntryOf(1, 3, "right button")}, 9, {{1, 3}}, nullptr},
        {"a running entry takes the rest", {EntryOf(1, 3, "recording")}, 9, {{1, 9}}, nullptr},
        {"a running one up to the next", {EntryOf(1, 3, "recording"), EntryOf(10, 2, "closed")}, 11,
         {{1, 9}, {10, 2}}, nullptr},
        {"an interrupted one keeps the count of its repair", {EntryOf(1, 3, "interrupted"), EntryOf(5, 2, "closed")},
         6, {{1, 3}, {5, 2}}, nullptr},
        {"an empty entry", {EntryOf(1, 0, "right button"), EntryOf(1, 2, "closed")}, 2, {{1, 0}, {1, 2}}, nullptr},
        {"overlap", {EntryOf(1, 5, "right button"), EntryOf(5, 3, "closed")}, 8, {}, "overlap"},
        {"out of order", {EntryOf(6, 3, "right button"), EntryOf(1, 5, "closed")}, 8, {}, "overlap"},
        {"more lines than the file", {EntryOf(1, 5, "right button"), EntryOf(6, 3, "closed")}, 7, {},
         "the file holds 7 lines"},
    };
    for (const auto& c : cases) {
        SidecarDocument doc;
        doc.sampleFile = "t.txt";
        doc.recordings = c.entries;
        const auto result = RecordingsFromSidecar(doc, c.fileLines);
        if (c.error) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
            EXPECT_NE(std::get<std::string>(result).find(c.error), std::string::npos)
                << c.what << ": " << std::get<std::string>(result);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<RecordingSpan>>(result)) << c.what;
        Spans found;
        for (const auto& s : std::get<std::vector<RecordingSpan>>(result)) found.push_back({s.firstLine, s.lines});
        EXPECT_EQ(found, c.spans) << c.what;
    }
}

// ---- Whole files ---------------------------------------------------------------------

class SampleReaderFile : public SampleFileTest {
protected:
    const SampleFileContents& Read(std::optional<int> periodMs) {
        auto read = ReadSampleFile(file, periodMs);
        if (auto* failure = std::get_if<FileReadError>(&read)) {
            ADD_FAILURE() << "exit " << failure->exitCode << ": " << failure->message;
            contents = {};
        } else {
            contents = std::move(std::get<SampleFileContents>(read));
        }
        return contents;
    }
    SampleFileContents contents;
};

TEST_F(SampleReaderFile, RecordingsComeWithTheirLinesTimesEntriesAndMarkers) {
    // A line of another program first, then two recordings and a stray line.
    WriteFile(file, "earlier content of another kind\n" +
                        SampleLines({{0, 0}, {0.1, 0}, {0.2, -0.004}}) +
                        SampleLines({{0.5, 0.5}, {0.5, 0.6}}) + SampleLines({{1, 1}}));
    RecordingEntry second = Entry(5, 2, 20, {{5, 2}}, "closed");
    MarkerEntry marker{"2026-12-17T09:15:01.000Z", "red", {1058, 136}, {0.5, 0.5}};
    WriteSidecar({Entry(2, 3, 10), second}, {marker});

    const SampleFileContents& read = Read(std::nullopt);
    ASSERT_EQ(read.recordings.size(), 2u);
    const SampleRecording& a = read.recordings[0];
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.firstLine, 2);
    EXPECT_EQ(a.Lines(), 3);
    EXPECT_EQ(a.periodMs, 10);
    EXPECT_EQ(a.timesMs, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(a.points[2].x, 0.2);
    EXPECT_EQ(a.points[2].y, -0.004);
    ASSERT_TRUE(a.entry.has_value());
    EXPECT_EQ(a.entry->stopReason, "right button");
    const SampleRecording& b = read.recordings[1];
    EXPECT_EQ(b.number, 2);
    EXPECT_EQ(b.firstLine, 5);
    EXPECT_EQ(b.timesMs, (std::vector<double>{0, 60})) << "two ticks skipped after line 5";
    EXPECT_EQ(b.skips, second.skippedTicks);
    EXPECT_EQ(b.entry, second);
    EXPECT_EQ(read.markers, std::vector<MarkerEntry>{marker});
}

TEST_F(SampleReaderFile, WithoutSidecarOfOursTheWholeFileIsOneRecordingAtTheGivenPeriod) {
    WriteSamples({{0, 0}, {0.5, 0.5}, {0.5, 0.75}});
    for (const char* sidecar : {"", R"({"SoftwareName": "othertool", "SampleFile": "two.csv"})"}) {
        if (*sidecar) WriteFile(dir + "/two.json", sidecar);
        const SampleFileContents& read = Read(50);
        ASSERT_EQ(read.recordings.size(), 1u) << sidecar;
        EXPECT_EQ(read.recordings[0].firstLine, 1);
        EXPECT_EQ(read.recordings[0].Lines(), 3);
        EXPECT_EQ(read.recordings[0].timesMs, (std::vector<double>{0, 50, 100}));
        EXPECT_FALSE(read.recordings[0].entry.has_value());
        EXPECT_TRUE(read.markers.empty());
    }
}

TEST_F(SampleReaderFile, ARecordingIsHandedOverAsSoonAsItIsRead) {
    // The second recording's line is broken: the first is handed over, the
    // error ends the walk.
    WriteFile(file, SampleLines({{0, 0}, {0.1, 0.1}}) + "0.2 0.2\r\n");
    WriteSidecar({Entry(1, 2, 10), Entry(3, 1, 10)});
    std::vector<int64_t> handed;
    auto read = ForEachRecording(file, std::nullopt, [&](const SampleRecording& r) { handed.push_back(r.Lines()); });
    ASSERT_TRUE(std::holds_alternative<FileReadError>(read));
    EXPECT_EQ(handed, std::vector<int64_t>{2});
}

TEST_F(SampleReaderFile, ErrorsSayWhatWithTheirExitCode) {
    const std::string good = SampleLines({{0, 0}, {0.5, 0.5}});
    enum class Path { File, Missing, Folder };
    const struct {
        const char* what;
        Path path;
        std::string text;
        std::optional<std::vector<RecordingEntry>> sidecar;
        std::optional<int> period;
        int code;
        const char* message;  // nullptr: read without error
    } cases[] = {
        {"a missing file", Path::Missing, "", std::nullopt, 10, 1, "cannot read"},
        {"a folder", Path::Folder, "", std::nullopt, 10, 1, "Is a directory"},
        {"a malformed line", Path::File, good + "0.100000 0.200000\r\n" + good, std::nullopt, 10, 1,
         "two.txt:3: not a sample line"},
        {"trailing text", Path::File, good + "0.1\t0.2x\n", std::nullopt, 10, 1, "two.txt:3:"},
        {"not a number", Path::File, "nan\t0.5\n", std::nullopt, 10, 1, "two.txt:1:"},
        {"a sidecar counting more lines", Path::File, good, std::vector{Entry(1, 3, 10)}, std::nullopt, 1,
         "the file holds 2 lines"},
        {"no sidecar, no period", Path::File, good, std::nullopt, std::nullopt, 2, "--period"},
        {"a period of 0", Path::File, good, std::nullopt, 0, 2, "at least 1 ms"},
        {"a bad line before the first recording is not read", Path::File, "header\n" + good,
         std::vector{Entry(2, 2, 10)}, std::nullopt, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file);
        std::filesystem::remove(dir + "/two.json");
        if (c.path == Path::File) WriteFile(file, c.text);
        if (c.path == Path::Folder) std::filesystem::create_directory(file);
        if (c.sidecar) WriteSidecar(*c.sidecar);
        auto read = ReadSampleFile(file, c.period);
        if (!c.message) {
            EXPECT_TRUE(std::holds_alternative<SampleFileContents>(read)) << c.what;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<FileReadError>(read)) << c.what;
        const FileReadError& error = std::get<FileReadError>(read);
        EXPECT_EQ(error.exitCode, c.code) << c.what << ": " << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    }
}

}  // namespace
