// The Motion-BIDS export: the files of a dataset exported from a fixture of
// two recordings with a skip, markers and a session, line for line; the run
// numbering; the dataset's shared tables; and refusals that leave DIR as it
// was.
#include "app/analysis/bids_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/sidecar/sidecar_document.h"
#include "file/failing_io.h"
#include "temp_folder.h"

namespace {

using namespace qp;
namespace fs = std::filesystem;

// ---- Labels and events --------------------------------------------------------------

TEST(BidsExport, LabelsAreLettersAndDigits) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"01", true}, {"pilot3", true}, {"ABCxyz", true}, {"", false}, {"sub-01", false},
        {"a_b", false}, {"a b", false}, {"caf\xc3\xa9", false}, {"a/b", false}, {"1.5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBidsLabel(c.text), c.ok) << c.text;
}

// A run from 10.000 s to 10.500 s of the day, the previous one having ended
// at 8.000 s: markers from 8.000 s (included) to 10.500 s (excluded), and
// the events given to recording 2, in order of onset.
TEST(BidsExport, RunEventsTakeMarkersSinceThePreviousEndAndTheRunsOwnEvents) {
    const std::vector<BidsNote> notes = {
        {7'999, "marker", "red", std::nullopt},     // during the previous recording
        {8'000, "marker", "green", std::nullopt},   // as it ended: this run's
        {10'250, "event", "stimulus on", 2},
        {9'000, "marker", "blue", std::nullopt},    // listed late, sorted by onset
        {10'100, "event", "other run", 1},
        {10'499, "marker", "white", std::nullopt},
        {10'500, "marker", "red", std::nullopt},    // the next recording's
        {11'000, "event", "late label", 2},         // an event the sidecar gives to this run
    };
    const std::vector<BidsEvent> found = RunEvents(notes, 2, 10'000, 10'500, 8'000);
    const std::string expected =
        "onset\tduration\ttrial_type\tvalue\n"
        "-2\t0\tmarker\tgreen\n"
        "-1\t0\tmarker\tblue\n"
        "0.25\t0\tevent\tstimulus on\n"
        "0.499\t0\tmarker\twhite\n"
        "1\t0\tevent\tlate label\n";
    EXPECT_EQ(BidsEventsTsv(found), expected);
    // The first recording takes every marker placed before it ended.
    EXPECT_EQ(RunEvents(notes, 1, 9'500, 10'000, std::nullopt).size(), 4u);
}

TEST(BidsExport, EventValuesAreOneCell) {
    const std::vector<BidsEvent> events = {{0.5, "event", "a\tb\nc"}, {1, "event", ""}};
    EXPECT_EQ(BidsEventsTsv(events), "onset\tduration\ttrial_type\tvalue\n0.5\t0\tevent\ta b c\n1\t0\tevent\tn/a\n");
}

// ---- Whole exports --------------------------------------------------------------------

// Two recordings: at 10 ms, four lines with two ticks skipped after the
// second (latencies 0, 10, 40, 50 ms); at 20 ms, three lines. Markers before,
// during and between them, and one after the last.
const char* const kSamples =
    "0.000000\t0.000000\r\n"
    "0.100000\t-0.250000\r\n"
    "0.123456\t0.500000\r\n"
    "-1.000000\t1.000000\r\n"
    "0.500000\t0.500000\r\n"
    "0.250000\t0.750000\r\n"
    "0.000000\t1.000000\r\n";

class BidsExportFile : public ::testing::Test {
protected:
    void SetUp() override {
        root = folder.Path();
        file = root + "/two.txt";
        dataset = root + "/bids";
        WriteFixture();
    }

    void WriteFixture() {
        Write(file, kSamples);
        SidecarDocument doc;
        doc.sampleFile = "two.txt";
        doc.recordings = {Entry("2026-12-17T09:15:02.125Z", 1, 4, 10, {{2, 2}}),
                          Entry("2026-12-17T09:15:05.000Z", 5, 3, 20, {})};
        doc.recordings[0].buttonsAtStart = 0;  // the second says nothing of buttons (an older version's)
        doc.recordings[0].label = "reach\tleft";  // one TSV cell: the tab becomes a space
        doc.markers = {Marker("2026-12-17T09:14:58.002Z", "red"), Marker("2026-12-17T09:15:02.150Z", "green"),
                       Marker("2026-12-17T09:15:03.000Z", "blue"), Marker("2026-12-17T09:15:05.010Z", "white"),
                       Marker("2026-12-17T09:16:00.000Z", "red")};
        Write(root + "/two.json", SidecarToJson(doc));
    }

    static RecordingEntry Entry(const char* start, int64_t firstLine, int64_t lines, int periodMs,
                                std::vector<SkippedTicks> skips) {
        RecordingEntry r;
        r.startDateTime = start;
        r.samplingPeriodMs = periodMs;
        r.firstLine = firstLine;
        r.lineCount = lines;
        r.stopReason = "right button";
        r.skippedTicks = std::move(skips);
        return r;
    }
    static MarkerEntry Marker(const char* at, const char* colour) {
        MarkerEntry m;
        m.dateTime = at;
        m.colour = colour;
        return m;
    }
    static void Write(const std::string& path, const std::string& text) { WriteFile(path, text); }
    static std::string Read(const std::string& path) { return ReadFile(path); }
    BidsExportOptions Options(const char* subject = "01", std::optional<std::string> session = "1") const {
        BidsExportOptions o;
        o.file = file;
        o.dir = dataset;
        o.subject = subject;
        o.task = "draw";
        o.session = session;
        return o;
    }
    int Export(const BidsExportOptions& o) {
        out.str("");
        err.str("");
        return RunBidsExport(o, out, err);
    }
    // Every file under the dataset with its content, and every folder.
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> tree;
        if (!fs::exists(dataset)) return tree;
        for (const auto& e : fs::recursive_directory_iterator(dataset)) {
            const std::string rel = fs::relative(e.path(), dataset).string();
            tree[rel] = e.is_directory() ? "<folder>" : Read(e.path().string());
        }
        return tree;
    }
    std::string Run(int run, const char* suffix, const char* place = "sub-01/ses-1",
                    const char* prefix = "sub-01_ses-1") const {
        return Read(dataset + "/" + place + "/motion/" + prefix + "_task-draw_tracksys-cursor_run-" +
                    std::to_string(run) + suffix);
    }

    TempFolder folder{"bids"};
    std::string root, file, dataset;
    std::ostringstream out, err;
};

// The sidecar's events go to the run of their recording, beside its markers;
// one noted outside any recording goes to none.
TEST_F(BidsExportFile, TheSidecarsEventsGoToTheirRecordingsRun) {
    LoadedSidecar loaded = LoadSidecar(root + "/two.json", "two.txt");
    ASSERT_EQ(loaded.state, SidecarState::Ours) << loaded.detail;
    loaded.doc.events = {{"2026-12-17T09:15:02.135Z", 1, 2, "stimulus on"},
                         {"2026-12-17T09:15:04.000Z", std::nullopt, std::nullopt, "between"},
                         {"2026-12-17T09:15:05.020Z", 2, 6, std::nullopt}};
    Write(root + "/two.json", SidecarToJson(loaded.doc));
    ASSERT_EQ(Export(Options()), 0) << err.str();
    EXPECT_EQ(Run(1, "_events.tsv"), "onset\tduration\ttrial_type\tvalue\n-4.123\t0\tmarker\tred\n"
                                     "0.01\t0\tevent\tstimulus on\n0.025\t0\tmarker\tgreen\n");
    EXPECT_EQ(Run(2, "_events.tsv"), "onset\tduration\ttrial_type\tvalue\n-2\t0\tmarker\tblue\n"
                                     "0.01\t0\tmarker\twhite\n0.02\t0\tevent\tn/a\n");
}

// Buttons: the mask at each row, held from the start and changed at the
// listed lines (a skip between them); each listed change is an event at its
// line's time among the markers, the state at the start is none.
TEST_F(BidsExportFile, ButtonsAreAChannelAndTheirChangesEvents) {
    LoadedSidecar loaded = LoadSidecar(root + "/two.json", "two.txt");
    ASSERT_EQ(loaded.state, SidecarState::Ours) << loaded.detail;
    loaded.doc.recordings[0].buttonsAtStart = 0b100;
    loaded.doc.recordings[0].buttons = {{2, 0, true}, {3, 2, false}, {4, 0, false}};
    Write(root + "/two.json", SidecarToJson(loaded.doc));
    ASSERT_EQ(Export(Options()), 0) << err.str();
    EXPECT_EQ(Run(1, "_motion.tsv"),
              "0.000000\t0.000000\t0\t4\n"
              "0.100000\t-0.250000\t0.01\t5\n"
              "0.123456\t0.500000\t0.04\t1\n"
              "-1.000000\t1.000000\t0.05\t0\n");
    EXPECT_EQ(Run(1, "_events.tsv"), "onset\tduration\ttrial_type\tvalue\n-4.123\t0\tmarker\tred\n"
                                     "0.01\t0\tbutton press\tleft\n0.025\t0\tmarker\tgreen\n"
                                     "0.04\t0\tbutton release\tright\n0.05\t0\tbutton release\tleft\n");
    EXPECT_NE(Run(1, "_events.json").find("\"button press\""), std::string::npos);
}

TEST_F(BidsExportFile, ARunPerRecordingLineForLine) {
    ASSERT_EQ(Export(Options()), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(),
              "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_motion.tsv\n"
              "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-2_motion.tsv\n");

    // No header; the latency jumps by the two skipped ticks, no filler rows.
    // The buttons: n/a where the sidecar does not say.
    EXPECT_EQ(Run(1, "_motion.tsv"),
              "0.000000\t0.000000\t0\t0\n"
              "0.100000\t-0.250000\t0.01\t0\n"
              "0.123456\t0.500000\t0.04\t0\n"
              "-1.000000\t1.000000\t0.05\t0\n");
    EXPECT_EQ(Run(2, "_motion.tsv"),
              "0.500000\t0.500000\t0\tn/a\n0.250000\t0.750000\t0.02\tn/a\n0.000000\t1.000000\t0.04\tn/a\n");

    // Markers since the previous recording ended and during the run, onsets
    // from the run's first deadline; the marker after the last run is in none.
    EXPECT_EQ(Run(1, "_events.tsv"), "onset\tduration\ttrial_type\tvalue\n-4.123\t0\tmarker\tred\n0.025\t0\tmarker\tgreen\n");
    EXPECT_EQ(Run(2, "_events.tsv"), "onset\tduration\ttrial_type\tvalue\n-2\t0\tmarker\tblue\n0.01\t0\tmarker\twhite\n");
    EXPECT_NE(Run(1, "_events.json").find("\"Levels\""), std::string::npos);

    // 4 rows over 60 ms (the last line's time plus a period).
    EXPECT_EQ(Run(1, "_motion.json"),
              "{\n"
              "  \"TaskName\": \"draw\",\n"
              "  \"SamplingFrequency\": 100,\n"
              "  \"SamplingFrequencyEffective\": 66.66666667,\n"
              "  \"TrackingSystemName\": \"mouse cursor sampled by quillPath1_v1\",\n"
              "  \"RecordingDuration\": 0.06,\n"
              "  \"MotionChannelCount\": 4,\n"
              "  \"POSChannelCount\": 2,\n"
              "  \"LATENCYChannelCount\": 1,\n"
              "  \"MISCChannelCount\": 1,\n"
              "  \"TrackedPointsCount\": 1,\n"
              "  \"MissingValues\": \"n/a\",\n"
              "  \"SoftwareVersions\": \"quillPath1_v1 " QP_VERSION "\"\n"
              "}\n");
    EXPECT_NE(Run(2, "_motion.json").find("\"SamplingFrequencyEffective\": 50,"), std::string::npos);

    const std::string channels = Run(1, "_channels.tsv");
    EXPECT_EQ(channels.substr(0, channels.find('\n')), "name\tcomponent\ttype\ttracked_point\tunits\tdescription");
    EXPECT_NE(channels.find("\ncursor_x\tx\tPOS\tcursor\tn/a\tcursor x in grid units: -1 at the grid's left edge, "
                            "1 at its right edge, 500 pixels across\n"),
              std::string::npos);
    EXPECT_NE(channels.find("\ncursor_y\ty\tPOS\tcursor\tn/a\t"), std::string::npos);
    EXPECT_NE(channels.find("\nlatency\tn/a\tLATENCY\tcursor\ts\t"), std::string::npos);
    EXPECT_NE(channels.find("\nbuttons\tn/a\tMISC\tcursor\tn/a\t"), std::string::npos);

    EXPECT_EQ(Read(dataset + "/sub-01/ses-1/sub-01_ses-1_scans.tsv"),
              "filename\tacq_time\tlabel\n"
              "motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_motion.tsv\t2026-12-17T09:15:02.125Z\treach left\n"
              "motion/sub-01_ses-1_task-draw_tracksys-cursor_run-2_motion.tsv\t2026-12-17T09:15:05.000Z\tn/a\n");
    EXPECT_NE(Read(dataset + "/sub-01/ses-1/sub-01_ses-1_scans.json").find("\"label\": {\"Description\""),
              std::string::npos);
    EXPECT_EQ(Read(dataset + "/participants.tsv"), "participant_id\nsub-01\n");
    EXPECT_NE(Read(dataset + "/dataset_description.json").find("\"BIDSVersion\": \"1.9.0\""), std::string::npos);
    EXPECT_NE(Read(dataset + "/README").find("(933, 261) is (0, 0) and 250 pixels make one"), std::string::npos);
    // No temporary file is left behind.
    for (const auto& [path, content] : Tree()) EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
}

TEST_F(BidsExportFile, RunsFollowOnAndFirstRunChoosesTheNumbers) {
    ASSERT_EQ(Export(Options()), 0) << err.str();
    // The next free numbers for the same subject, session and task.
    ASSERT_EQ(Export(Options()), 0) << err.str();
    EXPECT_EQ(out.str(),
              "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-3_motion.tsv\n"
              "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-4_motion.tsv\n");
    // From a given number; one recording only.
    BidsExportOptions o = Options();
    o.firstRun = 7;
    o.recording = 2;
    ASSERT_EQ(Export(o), 0) << err.str();
    EXPECT_EQ(out.str(), "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-7_motion.tsv\n");
    EXPECT_EQ(Run(7, "_motion.tsv"), Run(2, "_motion.tsv"));
    o.firstRun.reset();
    ASSERT_EQ(Export(o), 0) << err.str();
    EXPECT_EQ(out.str(), "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-8_motion.tsv\n");
    // Another session starts again at 1.
    ASSERT_EQ(Export(Options("01", "2")), 0) << err.str();
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "sub-01/ses-2/motion/sub-01_ses-2_task-draw_tracksys-cursor_run-1_motion.tsv");

    const std::string scans = Read(dataset + "/sub-01/ses-1/sub-01_ses-1_scans.tsv");
    EXPECT_EQ(std::count(scans.begin(), scans.end(), '\n'), 1 + 6);
    EXPECT_NE(scans.find("_run-8_motion.tsv\t2026-12-17T09:15:05.000Z\tn/a\n"), std::string::npos) << scans;
}

// --force replaces a run whole: its files, its scans row (not doubled), and
// an events file the new run does not have.
TEST_F(BidsExportFile, ForceReplacesARunWhole) {
    ASSERT_EQ(Export(Options()), 0) << err.str();
    const std::string plain = root + "/plain.txt";
    Write(plain, "0.5\t0.5\n0.25\t0.25\n");
    BidsExportOptions o = Options();
    o.file = plain;
    o.periodMs = 50;
    o.firstRun = 1;
    const auto before = Tree();
    EXPECT_EQ(Export(o), 1);
    EXPECT_NE(err.str().find("_run-1_motion.tsv exists"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--force"), std::string::npos) << err.str();
    EXPECT_EQ(Tree(), before);

    o.force = true;
    ASSERT_EQ(Export(o), 0) << err.str();
    EXPECT_EQ(Run(1, "_motion.tsv"), "0.500000\t0.500000\t0\tn/a\n0.250000\t0.250000\t0.05\tn/a\n");
    EXPECT_FALSE(fs::exists(dataset + "/sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_events.tsv"));
    EXPECT_FALSE(fs::exists(dataset + "/sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_events.json"));
    EXPECT_TRUE(fs::exists(dataset + "/sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-2_events.tsv"));
    // Without a sidecar there is no start time.
    EXPECT_EQ(Read(dataset + "/sub-01/ses-1/sub-01_ses-1_scans.tsv"),
              "filename\tacq_time\tlabel\n"
              "motion/sub-01_ses-1_task-draw_tracksys-cursor_run-2_motion.tsv\t2026-12-17T09:15:05.000Z\tn/a\n"
              "motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_motion.tsv\tn/a\tn/a\n");
}

// A second subject adds to the dataset; the dataset's own files are kept,
// and an existing table's other columns get n/a.
TEST_F(BidsExportFile, ASecondSubjectAddsToTheDataset) {
    fs::create_directories(dataset);
    Write(dataset + "/participants.tsv", "participant_id\tage\nsub-07\t31\n");
    Write(dataset + "/README", "Our own words.\n");
    ASSERT_EQ(Export(Options("01", std::nullopt)), 0) << err.str();
    ASSERT_EQ(Export(Options("02", std::nullopt)), 0) << err.str();
    ASSERT_EQ(Export(Options("02", std::nullopt)), 0) << err.str();
    EXPECT_EQ(Read(dataset + "/participants.tsv"), "participant_id\tage\nsub-07\t31\nsub-01\tn/a\nsub-02\tn/a\n");
    EXPECT_EQ(Read(dataset + "/README"), "Our own words.\n");
    EXPECT_EQ(Run(1, "_motion.tsv", "sub-02", "sub-02"), Run(1, "_motion.tsv", "sub-01", "sub-01"));
    EXPECT_NE(Read(dataset + "/sub-02/sub-02_scans.tsv").find("motion/sub-02_task-draw_tracksys-cursor_run-4_motion.tsv"),
              std::string::npos);
}

// Nothing is written to DIR, not even the folder, when the input or the
// dataset is refused.
TEST_F(BidsExportFile, RefusalsLeaveTheDatasetAsItWas) {
    const struct {
        const char* what;
        std::optional<std::string> samples;  // the sample file's new content
        bool dropSidecar;
        std::optional<int> recording;
        std::optional<int> period;
        int code;
        const char* message;
    } cases[] = {
        {"a malformed line", [] {
             std::string text = kSamples;
             return text.replace(text.find("0.123456\t"), 9, "0.123456 ");
         }(), false, std::nullopt, std::nullopt, 1, "two.txt:3:"},
        {"a sidecar that disagrees", "0\t0\n", false, std::nullopt, std::nullopt, 1, "the file holds 1 lines"},
        {"no sidecar, no period", std::nullopt, true, std::nullopt, std::nullopt, 2, "--period"},
        {"a recording beyond the file's", std::nullopt, false, 3, std::nullopt, 2, "recording 3 is not in"},
        {"no line at all", "", true, std::nullopt, 20, 1, "holds no whole line"},
    };
    for (const bool existing : {false, true}) {
        for (const auto& c : cases) {
            fs::remove_all(dataset);
            WriteFixture();
            if (existing) {
                ASSERT_EQ(Export(Options()), 0) << err.str();
            }
            if (c.samples) Write(file, *c.samples);
            if (c.dropSidecar) fs::remove(root + "/two.json");
            const auto before = Tree();
            BidsExportOptions o = Options();
            o.recording = c.recording;
            o.periodMs = c.period;
            EXPECT_EQ(Export(o), c.code) << c.what << ": " << err.str();
            EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
            EXPECT_EQ(out.str(), "") << c.what;
            EXPECT_EQ(Tree(), before) << c.what << (existing ? " (existing dataset)" : "");
            EXPECT_EQ(fs::exists(dataset), existing) << c.what;
        }
    }
}

// A disk that fills during an export (a file size limit here): a run is
// written whole or not at all, nothing half-written and no temporary file
// stays, a replaced run stays as it was, and folders the export made for
// nothing go again.
TEST_F(BidsExportFile, AFullDiskLeavesWholeFilesOnly) {
    {
        FileSizeLimit limit(64);  // smaller than any run's channels table
        EXPECT_EQ(Export(Options()), 1);
    }
    EXPECT_NE(err.str().find("File too large"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dataset));

    ASSERT_EQ(Export(Options()), 0) << err.str();
    const auto before = Tree();
    BidsExportOptions o = Options();
    o.firstRun = 1;
    o.force = true;
    o.recording = 2;
    {
        FileSizeLimit limit(64);
        EXPECT_EQ(Export(o), 1);
    }
    EXPECT_EQ(Tree(), before);

    // Room for the runs' files but not for the dataset's README: nothing is
    // put in place (no run without its row in the scans table), and the
    // same command again exports each recording once, as into a new folder.
    fs::remove_all(dataset);
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(Export(Options()), 1);
    }
    EXPECT_NE(err.str().find("README: File too large"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dataset));
    ASSERT_EQ(Export(Options()), 0) << err.str();
    fs::remove_all(root + "/bids-whole");
    ASSERT_EQ(Export([&] {
                  BidsExportOptions whole = Options();
                  whole.dir = root + "/bids-whole";
                  return whole;
              }()),
              0);
    for (const auto& [path, content] : Tree()) {
        EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
        if (content != "<folder>") {
            EXPECT_EQ(content, Read(root + "/bids-whole/" + path)) << path;
        }
    }
    EXPECT_FALSE(fs::exists(dataset + "/sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-3_motion.tsv"))
        << "a recording exported twice";
}

TEST_F(BidsExportFile, DatasetFilesThatCannotBeUsedAreRefused) {
    // The dataset's folder is a file.
    Write(dataset, "not a folder");
    EXPECT_EQ(Export(Options()), 1);
    EXPECT_NE(err.str().find("is not a folder"), std::string::npos) << err.str();
    fs::remove(dataset);
    // participants.tsv is a folder.
    fs::create_directories(dataset + "/participants.tsv");
    const auto before = Tree();
    EXPECT_EQ(Export(Options()), 1);
    EXPECT_NE(err.str().find("participants.tsv is not a regular file"), std::string::npos) << err.str();
    EXPECT_EQ(Tree(), before);
}

TEST_F(BidsExportFile, ARecordingWithoutLinesIsLeftOut) {
    SidecarDocument doc;
    doc.sampleFile = "two.txt";
    doc.recordings = {Entry("2026-12-17T09:15:02.125Z", 1, 0, 10, {}), Entry("2026-12-17T09:15:05.000Z", 1, 7, 20, {})};
    Write(root + "/two.json", SidecarToJson(doc));
    ASSERT_EQ(Export(Options()), 0) << err.str();
    EXPECT_EQ(err.str(), "quillPath1_v1: recording 1 of two.txt has no lines; left out\n");
    EXPECT_EQ(out.str(), "sub-01/ses-1/motion/sub-01_ses-1_task-draw_tracksys-cursor_run-1_motion.tsv\n");
    EXPECT_EQ(Run(1, "_motion.tsv").substr(0, 24), "0.000000\t0.000000\t0\tn/a\n");
}

}  // namespace
