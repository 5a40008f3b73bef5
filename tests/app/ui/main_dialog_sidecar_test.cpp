// The sidecar as the real dialog has it written: markers placed with the
// colour buttons and left clicks (also before a target), and the command
// line's option that switches the sidecar off. What the recorder writes
// into the sidecar by itself is tested without windows (recorder_test.cpp).
// Each test reads the JSON that lands on disk, with its own parser.
#include "app_fixture.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/common/grid_units.h"
#include "app/common/utc_time.h"
#include "app/sidecar/sidecar_document.h"
#include "../sidecar_json.h"

namespace {

using namespace qp;

using Json = nlohmann::json;

}  // namespace

class SidecarDialogTest : public MainDialogTest {};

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

// ------------------------------------------------------------ switched off

// Switched off by the command line's option, the tool records and places
// markers without writing any sidecar.
TEST_F(SidecarDialogTest, TheNoSidecarOptionWritesNoSidecar) {
    const std::string path = dir + "/off.txt";
    CommandLineOptions options;
    options.sidecar = false;
    dlg->SetCommandLine(options);
    hb.Step([this] {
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

// ------------------------------------------------------------ a scaled display

// At scale 2 the pointer is measured in device pixels: a logical point gives
// its scale-1 value, a device pixel between logical ones the value between
// (half a logical pixel is 0.002). The entry says "Scale": 2 with the screen
// and the client origin in device pixels; a marker keeps its logical client
// pixel (rounded down) and the grid value of its device pixel.
TEST_F(SidecarDialogTest, AtScaleTwoSamplesAndMarkersKeepTheDevicePixels) {
    backend::HeadlessBackend screen(3840, 2160, 2);  // over the fixture's, for this test
    auto device = [&](int x, int y, int dx = 0, int dy = 0) {
        const POINT p = Screen(x, y);
        return POINT{2 * p.x + dx, 2 * p.y + dy};
    };
    auto click = [&](int id) {
        const POINT c = CenterOf(id);
        screen.Click(POINT{2 * c.x, 2 * c.y});
    };
    const std::string path = dir + "/scaled.txt";
    screen.Step([&] {
        click(IDC_MARKER_RED);
        screen.Click(device(1058, 136));
        click(IDC_MARKER_BLUE);
        screen.Click(device(934, 260, 1, 1));
        click(IDC_APPLY_SETTINGS);
    });
    screen.Step([&] {
        screen.Type(path);
        screen.Key(VK_RETURN);
    });
    screen.Step([&] {
        screen.MoveCursor(device(933, 261));
        screen.MouseDown(3);
        screen.MouseUp(3);
    });
    const struct { int x, y, dx, dy; } rests[] = {{1058, 136, 0, 0}, {808, 386, 0, 0}, {1058, 136, 1, 1}, {1058, 136, 1, 0}};
    for (const auto& r : rests) {
        screen.Step([&, r] { screen.MoveCursor(device(r.x, r.y, r.dx, r.dy)); });
        screen.Step([&] { screen.Advance(50); });
    }
    POINT origin{};
    screen.Step([&] {
        origin = device(0, 0);
        screen.MouseDown(3);
        screen.MouseUp(3);
    });
    screen.Step([&] { screen.Key(VK_ESCAPE); });
    RunAndDestroy();

    const std::vector<std::string> lines = Lines(Read(path));
    for (const char* want : {"0.500000\t0.500000", "-0.500000\t-0.500000", "0.502000\t0.498000", "0.502000\t0.500000"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << " not among " << ::testing::PrintToString(lines);
    const Json doc = SidecarOf(path);
    ASSERT_EQ(doc["Recordings"].size(), 1u) << doc.dump(1);
    const Json& entry = doc["Recordings"][0];
    EXPECT_EQ(entry["Scale"], 2);
    EXPECT_EQ(entry["ScreenSize"], Json::array({3840, 2160}));
    EXPECT_EQ(entry["ClientOrigin"], Json::array({origin.x, origin.y}));
    EXPECT_EQ(doc["Grid"]["PixelsPerUnit"], 250);
    EXPECT_EQ(doc["Markers"], Json::parse(R"(
        [{"DateTime": ")" + doc["Markers"][0]["DateTime"].get<std::string>() + R"(", "Colour": "red",
          "ClientPixel": [1058, 136], "Grid": [0.5, 0.5]},
         {"DateTime": ")" + doc["Markers"][1]["DateTime"].get<std::string>() + R"(", "Colour": "blue",
          "ClientPixel": [934, 260], "Grid": [0.006, 0.002]}])"));
}
