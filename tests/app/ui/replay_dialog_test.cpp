// The dialog in replay mode on the headless screen, and the snapshot read
// back pixel by pixel.
#include "app/ui/replay_dialog.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app_fixture.h"
#include "file/failing_io.h"
#include "../replay_fixture.h"

using namespace replay_test;

// ---- the snapshot, read back -----------------------------------------------------

namespace {

using namespace qp;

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

TEST_F(ReplayFile, TheSnapshotShowsTheGridThePathInTheTrailsColourAndTheMarker) {
    WriteSamples(BentPath());
    WriteSidecar({Entry(1, 161, 10)}, {RedMarkerAt(0.8, 0.8)});
    auto loaded = qp::LoadReplay(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(loaded));
    const std::string png = dir + "/bent.png";
    std::ostringstream err;
    ASSERT_EQ(RunSnapshot(std::get<qp::ReplayData>(loaded), png, err), 0) << err.str();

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

// --scale 3: the picture is three times as large each way, drawn at that
// resolution rather than enlarged: straight lines are the scale-1 ones three
// times as wide, and a slanted path steps by one device pixel a row.
TEST_F(ReplayFile, ASnapshotAtScaleThreeIsDrawnAtThreeTimesTheResolution) {
    std::vector<qp::SamplePoint> path = Leg({0, 0}, {0, 0.8}, 80);
    for (const auto& p : Leg({0, 0.8}, {-0.4, 0.4}, 50, false)) path.push_back(p);  // 45 degrees, 2 pixels a step
    WriteSamples(path);
    WriteSidecar({Entry(1, int64_t(path.size()), 10)});
    auto loaded = qp::LoadReplay(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(loaded));
    const qp::ReplayData& data = std::get<qp::ReplayData>(loaded);
    std::ostringstream err;
    ASSERT_EQ(RunSnapshot(data, dir + "/one.png", err, 1), 0) << err.str();
    ASSERT_EQ(RunSnapshot(data, dir + "/three.png", err, 3), 0) << err.str();
    const Picture one = ReadPng(dir + "/one.png"), three = ReadPng(dir + "/three.png");
    ASSERT_EQ(one.error, "");
    ASSERT_EQ(three.error, "");
    EXPECT_EQ(three.width, 3 * one.width);
    EXPECT_EQ(three.height, 3 * one.height);

    // The vertical leg along x = 933 and the axis below the origin: each
    // scale-1 pixel is a 3 x 3 block of the same colour.
    for (auto [x, y] : {std::pair{933, 150}, {934, 150}, {932, 150}, {935, 150}, {933, 400}, {932, 400}}) {
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                EXPECT_EQ(Hex(three.At(3 * x + dx, 3 * y + dy)), Hex(one.At(x, y)))
                    << "scale-1 pixel (" << x << ", " << y << ") at +" << dx << ", +" << dy;
    }
    // The slanted leg from (933, 61) to (833, 161): in every device row its
    // left edge is one device pixel left of the row above's.
    auto leftEdge = [&](int y) {
        for (int x = 3 * 820; x < 3 * 940; ++x)
            if (three.At(x, y) == kTeal) return x;
        return -1;
    };
    int previous = leftEdge(3 * 90);
    ASSERT_GE(previous, 0) << "no path in device row " << 3 * 90;
    for (int y = 3 * 90 + 1; y < 3 * 140; ++y) {
        const int edge = leftEdge(y);
        EXPECT_EQ(edge, previous - 1) << "device row " << y;
        previous = edge;
    }
}

TEST_F(ReplayFile, ASnapshotThatCannotBeWrittenLeavesNoFile) {
    WriteSamples(BentPath());
    WriteSidecar({Entry(1, 161, 10)});
    auto loaded = qp::LoadReplay(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(loaded));
    const std::string png = dir + "/no such folder/bent.png";
    std::ostringstream err;
    EXPECT_EQ(RunSnapshot(std::get<qp::ReplayData>(loaded), png, err), 1);
    EXPECT_NE(err.str().find("bent.png"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Whatever a snapshot is refused onto stays byte for byte: the recording it
// shows and its sidecar under any name, and anything that is not a regular
// file. A failed or refused snapshot leaves no file of its own behind.
TEST_F(ReplayFile, ASnapshotIsRefusedOntoTheRecordingItsSidecarAndWhatIsNoFile) {
    WriteSamples(BentPath());
    WriteSidecar({Entry(1, 161, 10)});
    auto loaded = qp::LoadReplay(file, std::nullopt, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(loaded));
    const qp::ReplayData& data = std::get<qp::ReplayData>(loaded);
    const std::string sidecar = dir + "/two.json";
    ASSERT_EQ(link(file.c_str(), (dir + "/hard.txt").c_str()), 0);
    ASSERT_EQ(link(sidecar.c_str(), (dir + "/hard.json").c_str()), 0);
    ASSERT_EQ(symlink("two.txt", (dir + "/soft.png").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0644), 0);
    std::filesystem::create_directory(dir + "/folder.png");
    const bool device = mknod((dir + "/full.png").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

    auto listing = [&] {
        std::string out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            out += e.path().filename().string() + ":" + std::to_string(int(e.symlink_status().type()));
            if (e.symlink_status().type() == std::filesystem::file_type::regular) {
                std::ifstream in(e.path(), std::ios::binary);
                out += ":" + std::string(std::istreambuf_iterator<char>(in), {});
            }
            out += "\n";
        }
        return out;
    };
    struct Case {
        std::string png;
        std::string said;
    };
    std::vector<Case> cases = {
        {file, "and the sample file " + file + " are the same file"},
        {sidecar, "and the sidecar " + sidecar + " of " + file + " are the same file"},
        {dir + "/hard.txt", "and the sample file"},
        {dir + "/hard.json", "and the sidecar"},
        {dir + "/soft.png", "and the sample file"},
        {dir + "/./two.txt", "and the sample file"},
        {dir + "/pipe.png", "not a regular file"},
        {dir + "/folder.png", "not a regular file"},
    };
    if (device) cases.push_back({dir + "/full.png", "not a regular file"});
    const std::string before = listing();
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(RunSnapshot(data, c.png, err), 1) << c.png;
        EXPECT_NE(err.str().find(c.said), std::string::npos) << c.png << ": " << err.str();
        EXPECT_EQ(listing(), before) << c.png;
    }
}

// An old picture is replaced whole, keeping its mode, and only when the new
// one is complete: a size limit that stops the write leaves it byte for byte.
TEST_F(ReplayFile, ASnapshotReplacesAnOldPictureOnlyWhole) {
    WriteSamples(BentPath());
    auto loaded = qp::LoadReplay(file, std::nullopt, 10);
    ASSERT_TRUE(std::holds_alternative<qp::ReplayData>(loaded));
    const qp::ReplayData& data = std::get<qp::ReplayData>(loaded);
    const std::string png = dir + "/old.png", old = "an old picture";
    WriteFile(png, old);
    ASSERT_EQ(chmod(png.c_str(), 0640), 0);
    auto content = [&] {
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        FileSizeLimit limit(1024);
        std::ostringstream err;
        EXPECT_EQ(RunSnapshot(data, png, err), 1);
        EXPECT_EQ(err.str(), "quillPath1_v1: " + png + ": File too large\n");
    }
    EXPECT_EQ(content(), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "a file was left behind";

    std::ostringstream err;
    ASSERT_EQ(RunSnapshot(data, png, err), 0) << err.str();
    const Picture p = ReadPng(png);
    EXPECT_EQ(p.error, "");
    struct stat st{};
    ASSERT_EQ(stat(png.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- the dialog in replay mode ----------------------------------------------------

class ReplayDialogTest : public DialogTest<CReplayDlg> {
protected:
    void Open(double speed = 1.0) {
        dlg = std::make_unique<CReplayDlg>(data, speed);
        replay = dlg.get();
    }
    // Values the chart has been given (its first, 0.0, left out).
    std::vector<double> ChartValues(int channel) const {
        std::vector<double> values;
        const auto& history = dlg->View().m_pScope->m_pChannels[channel].lstHistory;
        POSITION pos = history.GetHeadPosition();
        if (pos) history.GetNext(pos);
        while (pos) values.push_back(history.GetNext(pos));
        return values;
    }

    qp::ReplayData data;
    CReplayDlg* replay = nullptr;
};

TEST_F(ReplayDialogTest, StartsWithTheRecordingControlsOffTheFileShownAndTheMarkersDrawn) {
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

TEST_F(ReplayDialogTest, FeedsTheChartAtTheRecordedPaceTimesTheSpeedAndPausesOnTheRightButton) {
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
        EXPECT_TRUE(replay->Player().Paused());
        EXPECT_EQ(ChartValues(0).size(), 5u) << "nothing while paused";
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
        RightClickAt(933, 261);  // resume
    });
    hb.Step([this] { hb.Advance(5 * 3); });
    hb.Step([this] {
        EXPECT_FALSE(replay->Player().Paused());
        EXPECT_EQ(ChartValues(0).size(), 8u) << "on from where it stopped";
        hb.Advance(1000);
    });
    hb.Step([this] {
        EXPECT_TRUE(replay->Player().Finished());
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

TEST_F(ReplayDialogTest, PlaysEveryRecordingInTurnAndLeavesThePathsDrawn) {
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
        EXPECT_TRUE(replay->Player().Finished());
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

// The colour buttons and a left click put a marker on the grid, as in the
// main dialog, while the replay goes on.
TEST_F(ReplayDialogTest, ALeftClickPutsAMarkerOfTheChosenColour) {
    data.file = "/lab/one.txt";
    data.recordings = {Recording(1, 10, Leg({-0.5, 0}, {-0.5, 0.5}, 10))};
    Open();
    hb.Step([this] { ClickItem(IDC_MARKER_BLUE); });
    hb.Step([this] { hb.Click(Screen(1100, 400)); });
    hb.Step([this] {
        EXPECT_EQ(ClientPixel(1100 + 5, 400 + 5), RGB(0, 0, 255));
        EXPECT_EQ(ClientPixel(1100, 400 - 10), RGB(0, 0, 0)) << "the outline";
        EXPECT_EQ(Active(), dlg.get()) << "no message box";
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
}

TEST_F(ReplayDialogTest, TheSnapshotsChartIsTheOneTheReplayEndsWith) {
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
        dlg->View().m_pScope->GetWindowRect(&r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) c.pixels.push_back(hb.ScreenPixel(x, y));
        return c;
    };
    Chart played, drawn;
    Open(1000.0);
    hb.Step([this] { hb.Advance(1 + 5); });
    hb.Step([&] {
        ASSERT_TRUE(replay->Player().Finished());
        played = chartOf();
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();

    dlg = std::make_unique<CReplayDlg>(data, 1.0, CReplayDlg::Pace::AllAtOnce);
    replay = dlg.get();
    hb.Step([&] { replay->FeedAll(); });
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
