// The replay: loading a file's recordings, the player's pace, the dialog in
// review mode on the headless screen, and the snapshot read back pixel by pixel.
#include "app/review.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/review_dialog.h"
#include "app_fixture.h"

using qp::ClientPixel;
using qp::GridToClient;
using qp::ReviewPlayer;
using qp::ReviewRecording;
using qp::ReviewStep;

namespace {

constexpr COLORREF kTeal = RGB(0, 120, 120);  // the live trail's pen

ReviewRecording Recording(int number, int periodMs, std::vector<qp::SamplePoint> points) {
    ReviewRecording r;
    r.number = number;
    r.periodMs = periodMs;
    r.points = std::move(points);
    for (size_t i = 0; i < r.points.size(); ++i) r.timesMs.push_back(double(i) * periodMs);
    return r;
}

// Points along a straight line from a to b, `steps` steps, both ends included.
std::vector<qp::SamplePoint> Leg(qp::SamplePoint a, qp::SamplePoint b, int steps, bool withStart = true) {
    std::vector<qp::SamplePoint> points;
    for (int i = withStart ? 0 : 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return points;
}

// The test path: (0, 0) up to (0, 0.8), then right to (0.8, 0.8), in steps of 0.01.
std::vector<qp::SamplePoint> BentPath() {
    std::vector<qp::SamplePoint> path = Leg({0, 0}, {0, 0.8}, 80);
    for (const auto& p : Leg({0, 0.8}, {0.8, 0.8}, 80, false)) path.push_back(p);
    return path;
}

std::string Steps(const std::vector<ReviewStep>& steps) {
    std::string s;
    for (const auto& st : steps) s += "(" + std::to_string(st.recording) + "," + std::to_string(st.point) + ")";
    return s;
}

}  // namespace

// ---- grid units to client pixels ----------------------------------------------

TEST(GridToClient, IsTheInverseOfTheSamplesMapping) {
    struct Case {
        qp::SamplePoint grid;
        ClientPixel pixel;
    } cases[] = {
        {{0.0, -0.0}, {933, 261}},  {{0.8, 0.8}, {1133, 61}},  {{1.0, 1.0}, {1183, 11}},
        {{-1.0, -1.0}, {683, 511}}, {{0.004, 0.004}, {934, 260}}, {{-3.732, 1.044}, {0, 0}},
        {{0.0019, 0.0021}, {933, 260}},  // rounded to the nearest pixel
        {{1e300, -1e300}, {933 + 250'000'000, 261 + 250'000'000}},  // held far off, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridToClient(c.grid), c.pixel) << c.grid.x << ", " << c.grid.y;
    // Every pixel of the window comes back from its grid units.
    for (int y = -50; y < 600; y += 7)
        for (int x = -50; x < 1300; x += 3)
            ASSERT_EQ(GridToClient({GridX(x), GridY(y)}), (ClientPixel{x, y})) << x << ", " << y;
}

// ---- the player ----------------------------------------------------------------

TEST(ReviewPlayer, GivesEachPointWhenItsRecordedTimeComesTimesTheSpeed) {
    // Two recordings of three points at 10 ms; the second starts one period
    // after the first one's last point (replay time 30).
    const std::vector<ReviewRecording> two = {Recording(1, 10, {{0, 0}, {0.1, 0}, {0.2, 0}}),
                                              Recording(2, 10, {{0, 0}, {0, 0.1}, {0, 0.2}})};
    struct Action {
        enum { Due, Pause, Resume } what;
        double nowMs;
        std::string expected;  // Due: the steps given
    };
    struct Case {
        const char* name;
        double speed;
        std::vector<Action> actions;  // after Start(100)
    } cases[] = {
        {"recorded pace",
         1.0,
         {{Action::Due, 100, "(0,0)"},
          {Action::Due, 109.9, ""},
          {Action::Due, 110, "(0,1)"},
          {Action::Due, 125, "(0,2)"},
          {Action::Due, 130, "(1,0)"},
          {Action::Due, 1000, "(1,1)(1,2)"},
          {Action::Due, 2000, ""}}},
        {"twice as fast", 2.0, {{Action::Due, 105, "(0,0)(0,1)"}, {Action::Due, 114.9, "(0,2)"}, {Action::Due, 115, "(1,0)"}}},
        {"a third as fast", 1.0 / 3, {{Action::Due, 129.9, "(0,0)"}, {Action::Due, 130, "(0,1)"}}},
        {"pause freezes, resume goes on where it stopped",
         1.0,
         {{Action::Due, 115, "(0,0)(0,1)"},
          {Action::Pause, 115, ""},
          {Action::Due, 500, ""},
          {Action::Resume, 600, ""},
          {Action::Due, 604, ""},
          {Action::Due, 605, "(0,2)"},
          {Action::Due, 615, "(1,0)"}}},
        {"pause and resume at speed 2",
         2.0,
         {{Action::Pause, 102, ""}, {Action::Resume, 202, ""}, {Action::Due, 204.9, "(0,0)"}, {Action::Due, 205, "(0,1)"}}},
        {"a second pause or resume changes nothing",
         1.0,
         {{Action::Pause, 105, ""}, {Action::Pause, 200, ""}, {Action::Resume, 300, ""}, {Action::Resume, 400, ""},
          {Action::Due, 305, "(0,0)(0,1)"}}},
    };
    for (const Case& c : cases) {
        ReviewPlayer player(two, c.speed);
        EXPECT_TRUE(player.Due(1e9).empty()) << c.name << ": nothing before Start";
        player.Start(100);
        for (const Action& a : c.actions) {
            switch (a.what) {
            case Action::Due: EXPECT_EQ(Steps(player.Due(a.nowMs)), a.expected) << c.name << " at " << a.nowMs; break;
            case Action::Pause: player.Pause(a.nowMs); break;
            case Action::Resume: player.Resume(a.nowMs); break;
            }
        }
    }
}

TEST(ReviewPlayer, SaysWhenTheNextPointIsDueAndWhenItIsFinished) {
    ReviewRecording skipped = Recording(1, 10, {{0, 0}, {0.1, 0}, {0.2, 0}});
    skipped.timesMs = {0, 10, 50};  // three ticks skipped after the second line
    const std::vector<ReviewRecording> recordings = {skipped, Recording(2, 20, {}), Recording(3, 20, {{1, 1}})};
    ReviewPlayer player(recordings, 2.0);
    EXPECT_FALSE(player.NextDueMs());
    player.Start(1000);
    EXPECT_EQ(player.NextDueMs(), 1000.0);
    EXPECT_EQ(Steps(player.Due(1000)), "(0,0)");
    EXPECT_EQ(player.NextDueMs(), 1005.0);
    EXPECT_EQ(Steps(player.Due(1005)), "(0,1)");
    EXPECT_EQ(player.NextDueMs(), 1025.0) << "the skip delays the third line";
    player.Pause(1010);
    EXPECT_FALSE(player.NextDueMs()) << "paused";
    player.Resume(1010);
    EXPECT_EQ(Steps(player.Due(1025)), "(0,2)");
    // The empty recording plays nothing; the third starts 10 ms (replay)
    // after the first one's last point.
    EXPECT_EQ(player.NextDueMs(), 1030.0);
    EXPECT_FALSE(player.Finished());
    EXPECT_EQ(Steps(player.Due(1030)), "(2,0)");
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(player.NextDueMs());
    player.Pause(1040);
    EXPECT_FALSE(player.Paused()) << "nothing left to pause";
}

// ---- loading a file ------------------------------------------------------------

class ReviewFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qp_review_XXXXXX";
        dir = mkdtemp(tmpl);
        file = dir + "/two.txt";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteSamples(const std::vector<qp::SamplePoint>& points) {
        std::string text;
        char line[64];
        for (const auto& p : points) {
            std::snprintf(line, sizeof line, "%f\t%f\r\n", p.x, p.y);
            text += line;
        }
        WriteFile(file, text);
    }
    void WriteSidecar(std::vector<qp::RecordingEntry> entries, std::vector<qp::MarkerEntry> markers = {}) {
        qp::SidecarDocument doc;
        doc.sampleFile = "two.txt";
        doc.recordings = std::move(entries);
        doc.markers = std::move(markers);
        WriteFile(dir + "/two.json", qp::SidecarToJson(doc));
    }
    static qp::RecordingEntry Entry(int64_t first, int64_t count, int period) {
        qp::RecordingEntry e;
        e.startDateTime = "2026-12-17T09:15:02.125Z";
        e.samplingPeriodMs = period;
        e.firstLine = first;
        e.lineCount = count;
        e.stopReason = "right button";
        return e;
    }
    static qp::MarkerEntry RedMarkerAt(double x, double y) {
        qp::MarkerEntry m;
        m.dateTime = "2026-12-17T09:15:01.000Z";
        m.colour = "red";
        const ClientPixel c = GridToClient({x, y});
        m.clientPixel = {c.x, c.y};
        m.grid = {x, y};
        return m;
    }

    std::string dir, file;
};

TEST_F(ReviewFile, LoadsEveryRecordingOrTheOneAskedForWithItsMarkers) {
    WriteSamples({{0, 0}, {0.1, 0}, {0.2, 0}, {0.5, 0.5}, {0.5, 0.6}});
    qp::RecordingEntry second = Entry(4, 2, 20);
    second.skippedTicks = {{4, 2}};
    WriteSidecar({Entry(1, 3, 10), second}, {RedMarkerAt(0.5, 0.5)});

    auto all = qp::LoadReview(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReviewData>(all)) << std::get<qp::SampleFileError>(all).message;
    const qp::ReviewData& data = std::get<qp::ReviewData>(all);
    EXPECT_EQ(data.file, file);
    ASSERT_EQ(data.recordings.size(), 2u);
    EXPECT_EQ(data.recordings[0].number, 1);
    EXPECT_EQ(data.recordings[0].periodMs, 10);
    EXPECT_EQ(data.recordings[0].timesMs, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(data.recordings[1].timesMs, (std::vector<double>{0, 60})) << "two ticks skipped after line 4";
    EXPECT_EQ(data.recordings[1].points[1].y, 0.6);
    ASSERT_EQ(data.markers.size(), 1u);
    EXPECT_EQ(data.markers[0].clientPixel, (std::array<int, 2>{1058, 136}));

    auto one = qp::LoadReview(file, 2, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReviewData>(one));
    const auto& only = std::get<qp::ReviewData>(one).recordings;
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].number, 2);
    EXPECT_EQ(only[0].points.size(), 2u);
}

TEST_F(ReviewFile, ErrorsSayWhatWithTheirExitCode) {
    struct Case {
        const char* what;
        std::string samples;                       // empty: no file
        std::optional<std::vector<qp::RecordingEntry>> sidecar;
        std::optional<int> recording, period;
        int code;
        std::string message;
    } cases[] = {
        {"missing file", "", std::nullopt, std::nullopt, 10, 1, "cannot read"},
        {"malformed line", "0.1\t0.2\r\nzero\t0.3\r\n", std::nullopt, std::nullopt, 10, 1, "two.txt:2: not a sample line"},
        {"sidecar counts more lines", "0.1\t0.2\r\n", std::vector{Entry(1, 5, 10)}, std::nullopt, std::nullopt, 1,
         "disagrees"},
        {"no sidecar, no period", "0.1\t0.2\r\n", std::nullopt, std::nullopt, std::nullopt, 2, "--period"},
        {"recording beyond the file", "0.1\t0.2\r\n0.1\t0.2\r\n", std::vector{Entry(1, 1, 10), Entry(2, 1, 10)}, 3,
         std::nullopt, 2, "recording 3 is not in " + file + ": it holds 2 recordings"},
        {"recording beyond a file without sidecar", "0.1\t0.2\r\n", std::nullopt, 2, 50, 2, "it holds 1 recording"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        std::filesystem::remove(dir + "/two.json");
        if (!c.samples.empty()) WriteFile(file, c.samples);
        if (c.sidecar) WriteSidecar(*c.sidecar);
        auto loaded = qp::LoadReview(file, c.recording, c.period);
        ASSERT_TRUE(std::holds_alternative<qp::SampleFileError>(loaded)) << c.what;
        const auto& error = std::get<qp::SampleFileError>(loaded);
        EXPECT_EQ(error.exitCode, c.code) << c.what << ": " << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    }
}

// ---- the snapshot, read back -----------------------------------------------------

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::string error;
    COLORREF At(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        picture.error = image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        picture.error = image.message;
        return picture;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

}  // namespace

TEST_F(ReviewFile, TheSnapshotShowsTheGridThePathInTheTrailsColourAndTheMarker) {
    WriteSamples(BentPath());
    WriteSidecar({Entry(1, 161, 10)}, {RedMarkerAt(0.8, 0.8)});
    auto loaded = qp::LoadReview(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReviewData>(loaded));
    const std::string png = dir + "/bent.png";
    std::ostringstream err;
    ASSERT_EQ(RunSnapshot(std::get<qp::ReviewData>(loaded), png, err), 0) << err.str();

    const Picture p = ReadPng(png);
    ASSERT_EQ(p.error, "");
    ASSERT_GT(p.width, 1183);
    ASSERT_GT(p.height, 511);

    // The grid: its axes black where the path does not run.
    EXPECT_EQ(Hex(p.At(933, 400)), Hex(RGB(0, 0, 0))) << "vertical axis below the origin";
    EXPECT_EQ(Hex(p.At(760, 261)), Hex(RGB(0, 0, 0))) << "horizontal axis left of the origin";
    // The trail along the first leg (933, 261) -> (933, 61) and the second
    // (933, 61) -> (1133, 61), short of the marker.
    for (int y = 250; y > 70; --y) ASSERT_EQ(Hex(p.At(933, y)), Hex(kTeal)) << "first leg at y " << y;
    for (int x = 945; x < 1120; ++x) ASSERT_EQ(Hex(p.At(x, 61)), Hex(kTeal)) << "second leg at x " << x;
    // The red marker centred on (1133, 61), under the trail's end: red off
    // the trail inside the circle, not red outside it.
    for (auto [dx, dy] : {std::pair{-6, 5}, {6, 5}, {6, -5}, {0, 7}, {0, -7}, {7, 0}})
        EXPECT_EQ(Hex(p.At(1133 + dx, 61 + dy)), Hex(RGB(255, 0, 0))) << "marker at +" << dx << ", +" << dy;
    for (auto [dx, dy] : {std::pair{0, 12}, {12, 0}, {-9, -9}})
        EXPECT_NE(Hex(p.At(1133 + dx, 61 + dy)), Hex(RGB(255, 0, 0))) << "outside the marker at +" << dx << ", +" << dy;
}

TEST_F(ReviewFile, ASnapshotThatCannotBeWrittenLeavesNoFile) {
    WriteSamples(BentPath());
    WriteSidecar({Entry(1, 161, 10)});
    auto loaded = qp::LoadReview(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReviewData>(loaded));
    const std::string png = dir + "/no such folder/bent.png";
    std::ostringstream err;
    EXPECT_EQ(RunSnapshot(std::get<qp::ReviewData>(loaded), png, err), 1);
    EXPECT_NE(err.str().find("bent.png"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(png));
}

// ---- the dialog in review mode ----------------------------------------------------

class ReviewDialogTest : public MainDialogTest {
protected:
    void Open(double speed = 1.0) {
        dlg = std::make_unique<CReviewDlg>(data, speed);
        review = static_cast<CReviewDlg*>(dlg.get());
    }
    // Values the chart has been given (its first, 0.0, left out).
    std::vector<double> ChartValues(int channel) const {
        std::vector<double> values;
        const auto& history = dlg->m_pScope->m_pChannels[channel].lstHistory;
        POSITION pos = history.GetHeadPosition();
        if (pos) history.GetNext(pos);
        while (pos) values.push_back(history.GetNext(pos));
        return values;
    }

    qp::ReviewData data;
    CReviewDlg* review = nullptr;
};

TEST_F(ReviewDialogTest, StartsWithTheRecordingControlsOffTheFileShownAndTheMarkersDrawn) {
    data.file = "/lab/two.txt";
    data.recordings = {Recording(1, 20, {{0.5, 0.5}})};
    data.markers = {{"", "green", {800, 100}, {}}, {"", "white", {1000, 400}, {}}};
    Open();
    hb.Step([this] {
        EXPECT_FALSE(dlg->GetDlgItem(IDC_APPLY_SETTINGS)->IsWindowEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_EDIT_PERIOD)->IsWindowEnabled());
        EXPECT_TRUE(dlg->GetDlgItem(IDC_MARKER_RED)->IsWindowEnabled());
        EXPECT_EQ(Text(IDC_EDIT_TARGET), "/lab/two.txt");
        EXPECT_EQ(Text(IDC_EDIT_PERIOD), "20") << "the recording's period";
        hb.Advance(1);
    });
    hb.Step([this] {
        EXPECT_EQ(ClientPixel(800 + 5, 100 + 5), RGB(0, 255, 0));
        EXPECT_EQ(ClientPixel(1000 + 5, 400 - 5), RGB(255, 255, 255));
        EXPECT_EQ(ClientPixel(1000, 400 - 10), RGB(0, 0, 0)) << "the outline";
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0.5");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_Y), "0.5");
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
}

TEST_F(ReviewDialogTest, FeedsTheChartAtTheRecordedPaceTimesTheSpeedAndPausesOnTheRightButton) {
    // Points 0.00, 0.01, ... 0.19 on X, their negatives on Y, every 10 ms.
    std::vector<qp::SamplePoint> points;
    for (int i = 0; i < 20; ++i) points.push_back({i / 100.0, -i / 100.0});
    data.file = "/lab/pace.txt";
    data.recordings = {Recording(1, 10, points)};
    Open(2.0);  // one point every 5 ms
    // The replay starts with the first tick, 1 ms in.
    hb.Step([this] { hb.Advance(1 + 5 * 4); });
    hb.Step([this] {
        EXPECT_EQ(ChartValues(0), (std::vector<double>{0, 0.01, 0.02, 0.03, 0.04}));
        EXPECT_EQ(ChartValues(1), (std::vector<double>{0, -0.01, -0.02, -0.03, -0.04}));
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0.04");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_Y), "-0.04");
        RightClickAt(933, 261);  // pause
    });
    hb.Step([this] { hb.Advance(200); });
    hb.Step([this] {
        EXPECT_TRUE(review->Player().Paused());
        EXPECT_EQ(ChartValues(0).size(), 5u) << "nothing while paused";
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
        RightClickAt(933, 261);  // resume
    });
    hb.Step([this] { hb.Advance(5 * 3); });
    hb.Step([this] {
        EXPECT_FALSE(review->Player().Paused());
        EXPECT_EQ(ChartValues(0).size(), 8u) << "on from where it stopped";
        hb.Advance(1000);
    });
    hb.Step([this] {
        EXPECT_TRUE(review->Player().Finished());
        EXPECT_EQ(ChartValues(0).size(), 20u);
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0.19");
        RightClickAt(933, 261);  // at the end: nothing to pause, no message
    });
    hb.Step([this] {
        EXPECT_EQ(Active(), dlg.get()) << "no message box";
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(ReviewDialogTest, PlaysEveryRecordingInTurnAndLeavesThePathsDrawn) {
    data.file = "/lab/two.txt";
    data.recordings = {Recording(1, 10, Leg({-0.5, 0}, {-0.5, 0.5}, 10)),
                       Recording(3, 50, Leg({0.5, 0}, {0.5, -0.5}, 5))};
    Open();
    // The first recording ends at 100 ms, the second starts at 110 ms.
    hb.Step([this] { hb.Advance(1 + 105); });
    hb.Step([this] {
        EXPECT_EQ(ChartValues(0).size(), 11u);
        EXPECT_EQ(Text(IDC_EDIT_PERIOD), "10");
        EXPECT_EQ(ClientPixel(808, 200), kTeal) << "the first path so far";
        EXPECT_NE(ClientPixel(1058, 300), kTeal) << "the second not begun";
        hb.Advance(10 + 250);
    });
    hb.Step([this] {
        EXPECT_TRUE(review->Player().Finished());
        EXPECT_EQ(ChartValues(0).size(), 17u);
        EXPECT_EQ(ChartValues(1).back(), -0.5);
        EXPECT_EQ(Text(IDC_EDIT_PERIOD), "50") << "the period of the recording playing";
        for (int y = 140; y < 255; ++y) ASSERT_EQ(ClientPixel(808, y), kTeal) << "first path at y " << y;
        for (int y = 265; y < 380; ++y) ASSERT_EQ(ClientPixel(1058, y), kTeal) << "second path at y " << y;
        // No line joins the end of one recording to the start of the next.
        EXPECT_NE(ClientPixel(933, 198), kTeal);
        hb.Advance(500);
    });
    hb.Step([this] {
        EXPECT_EQ(ClientPixel(808, 200), kTeal) << "the paths stay";
        ClickItem(IDOK);
    });
    EXPECT_EQ(RunAndDestroy(), IDOK);
}

TEST_F(ReviewDialogTest, TheSnapshotsChartIsTheOneTheReplayEndsWith) {
    // More points than the chart keeps: the snapshot gives it only the newest.
    std::vector<qp::SamplePoint> points;
    for (int i = 0; i < 3000; ++i) points.push_back({0.9 * std::sin(i / 40.0), 0.9 * std::cos(i / 25.0)});
    data.file = "/lab/long.txt";
    data.recordings = {Recording(1, 1, points)};

    struct Chart {
        std::vector<double> x, y;
        std::vector<COLORREF> pixels;
    };
    auto chartOf = [this] {
        Chart c{ChartValues(0), ChartValues(1), {}};
        CRect r;
        dlg->m_pScope->GetWindowRect(&r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) c.pixels.push_back(hb.ScreenPixel(x, y));
        return c;
    };
    Chart played, drawn;
    Open(1000.0);
    hb.Step([this] { hb.Advance(1 + 5); });
    hb.Step([&] {
        ASSERT_TRUE(review->Player().Finished());
        played = chartOf();
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    dlg = std::make_unique<CReviewDlg>(data, 1.0, CReviewDlg::Pace::AllAtOnce);
    review = static_cast<CReviewDlg*>(dlg.get());
    hb.Step([&] { review->FeedAll(); });
    hb.Step([&] {
        drawn = chartOf();
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    EXPECT_EQ(drawn.x.back(), points.back().x);
    EXPECT_EQ(drawn.x, std::vector<double>(played.x.end() - drawn.x.size(), played.x.end()));
    EXPECT_EQ(drawn.y, std::vector<double>(played.y.end() - drawn.y.size(), played.y.end()));
    EXPECT_EQ(drawn.x.size(), played.x.size()) << "the same history";
    EXPECT_TRUE(drawn.pixels == played.pixels) << "the same picture";
}
