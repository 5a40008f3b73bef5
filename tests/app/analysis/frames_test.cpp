// Positions in window and screen pixels: the exact inverse of the file's
// mapping at every scale, a recording whose window moved, the measures and
// trajectories in pixels, and the recordings that cannot give screen pixels.
#include "app/analysis/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/analysis/measures.h"
#include "app/analysis/trajectories.h"
#include "sample_files.h"

namespace {

using namespace qp;

// What a line holds for a value: "%f" read back.
double Written(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return std::strtod(text, nullptr);
}

// Every device pixel over a wide band (off the grid, off the window, negative)
// comes back as itself at every scale, from the value the file holds.
TEST(Frames, EveryPixelComesBackFromItsWrittenValueAtEveryScale) {
    for (int scale = 1; scale <= 4; ++scale)
        for (int p = -6000; p <= 6000; ++p) {
            ASSERT_EQ(WindowPixelX(Written(GridX(p, scale)), scale), p) << "x " << p << " at scale " << scale;
            ASSERT_EQ(WindowPixelY(Written(GridY(p, scale)), scale), p) << "y " << p << " at scale " << scale;
        }
}

// A value no pixel writes (a hand-made file, an interpolated row) gives the
// plain inverse, printed with six decimals; a whole one prints as it is.
TEST(Frames, OtherValuesGiveThePlainInversePrintedWithSixDecimals) {
    const struct {
        double grid;
        int scale;
        bool y;
        const char* printed;
    } cases[] = {
        {0.001, 1, false, "933.250000"},    // a quarter pixel right of the origin
        {0.001, 2, false, "1866.500000"},
        {-0.002, 1, true, "261.500000"},
        {0.0, 1, false, "933"},
        {-0.0, 1, true, "261"},
        {-3.732, 1, false, "0"},            // client pixel (0, 0)
        {1.044, 1, true, "0"},
        {0.5, 3, false, "3174"},            // (0.5 x 250 + 933) x 3
    };
    for (const auto& c : cases) {
        std::string out;
        AppendFrameNumber(out, c.y ? WindowPixelY(c.grid, c.scale) : WindowPixelX(c.grid, c.scale));
        EXPECT_EQ(out, c.printed) << c.grid << " at scale " << c.scale << (c.y ? " (y)" : " (x)");
    }
}

// ---- Whole files ------------------------------------------------------------

class FramesFile : public SampleFileTest {
protected:
    // Lines the tool writes for these device pixels of the client area.
    void WritePixels(const std::vector<std::array<int, 2>>& pixels, int scale, const std::string& before = "") {
        std::vector<SamplePoint> points;
        for (const auto& p : pixels) points.push_back({GridX(p[0], scale), GridY(p[1], scale)});
        WriteFile(file, before + SampleLines(points));
    }
    int Trajectories(Units units) {
        out.str("");
        err.str("");
        return RunTrajectories(file, std::nullopt, std::nullopt, out, err, units);
    }
    int Measures(Units units) {
        out.str("");
        err.str("");
        return RunMeasures(file, std::nullopt, out, err, units);
    }
    std::ostringstream out, err;
};

// Two recordings: at scale 1 with the client area at (10, 20), and at scale 2
// at (201, 202) whose window moved to (-75, 1100) from its third line on.
TEST_F(FramesFile, WindowAndScreenPixelsOfTwoRecordingsOneOfThemMoved) {
    std::vector<SamplePoint> points;
    const std::vector<std::array<int, 2>> atOne = {{933, 261}, {0, 0}};
    const std::vector<std::array<int, 2>> atTwo = {{1866, 522}, {1867, 523}, {1867, 523}, {-3, 4001}};
    for (const auto& p : atOne) points.push_back({GridX(p[0], 1), GridY(p[1], 1)});
    for (const auto& p : atTwo) points.push_back({GridX(p[0], 2), GridY(p[1], 2)});
    WriteSamples(points);
    RecordingEntry one = Entry(1, 2, 10), two = Entry(3, 4, 10);
    one.clientOrigin = {10, 20};
    two.clientOrigin = {201, 202};
    two.scale = 2;
    two.windowMoves = {{5, {-75, 1100}}};
    WriteSidecar({one, two});

    ASSERT_EQ(Trajectories(Units::Window), 0) << err.str();
    EXPECT_EQ(out.str(),
              "file,mt_id,timestamps,xpos_px,ypos_px,buttons\n"
              "two.txt,1,0,933,261,0\n"
              "two.txt,1,10,0,0,0\n"
              "two.txt,2,0,1866,522,0\n"
              "two.txt,2,10,1867,523,0\n"
              "two.txt,2,20,1867,523,0\n"
              "two.txt,2,30,-3,4001,0\n");
    ASSERT_EQ(Trajectories(Units::Screen), 0) << err.str();
    EXPECT_EQ(out.str(),
              "file,mt_id,timestamps,xpos_px,ypos_px,buttons\n"
              "two.txt,1,0,943,281,0\n"
              "two.txt,1,10,10,20,0\n"
              "two.txt,2,0,2067,724,0\n"
              "two.txt,2,10,2068,725,0\n"
              "two.txt,2,20,1792,1623,0\n"
              "two.txt,2,30,-78,5101,0\n");
    ASSERT_EQ(Trajectories(Units::Grid), 0) << err.str();
    EXPECT_NE(out.str().find("file,mt_id,timestamps,xpos,ypos,buttons\ntwo.txt,1,0,0,0,0\n"), std::string::npos)
        << out.str();
}

// Measures in window pixels: positions in the frame (y down), lengths the
// grid's x 250 x Scale, AUC x (250 x Scale)^2, signs, flips and reversals
// as in grid units; the header says pixels.
TEST_F(FramesFile, MeasuresInPixelsScaleTheGridsAndKeepItsSigns) {
    // A path from the grid's origin to (0.5, 0.5) bending above its direct
    // line, at scale 2: grid (0, 0), (0, 0.1), (0.1, 0.3), (0.3, 0.45), (0.5, 0.5).
    WritePixels({{1866, 522}, {1866, 472}, {1916, 372}, {2016, 297}, {2116, 272}}, 2);
    RecordingEntry e = Entry(1, 5, 10);
    e.scale = 2;
    e.clientOrigin = {100, 100};
    WriteSidecar({e});
    ASSERT_EQ(Measures(Units::Grid), 0) << err.str();
    const std::string grid = out.str();
    ASSERT_EQ(Measures(Units::Window), 0) << err.str();
    const std::string window = out.str();

    auto rowOf = [](const std::string& csv) {
        std::map<std::string, std::string> row;
        std::istringstream in(csv);
        std::string header, values, cell;
        std::getline(in, header);
        std::getline(in, values);
        std::istringstream h(header), v(values);
        while (std::getline(h, cell, ',')) {
            std::string value;
            std::getline(v, value, ',');
            row[cell] = value;
        }
        return row;
    };
    auto g = rowOf(grid), w = rowOf(window);
    auto num = [](const std::string& s) { return std::stod(s); };
    const double k = 500.0;  // 250 x Scale
    EXPECT_EQ(w.count("MAD"), 0u) << window;
    // Both printed to 10 significant digits.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-8 * std::fabs(b); };
    for (const char* length : {"MAD", "MD_above", "AD", "total_dist"})
        EXPECT_TRUE(near(num(w[std::string(length) + "_px"]), k * num(g[length]))) << length << "\n" << window;
    EXPECT_TRUE(near(num(w["AUC_px2"]), k * k * num(g["AUC"]))) << grid << window;
    EXPECT_TRUE(near(num(w["vel_max_px_per_ms"]), k * num(g["vel_max"]))) << grid << window;
    EXPECT_GT(num(g["MAD"]), 0) << grid;  // the path bends above its direct line: positive in both
    for (const char* same : {"MAD_time", "xpos_flips", "ypos_flips", "xpos_reversals", "ypos_reversals", "RT"})
        EXPECT_EQ(w[same], g[same]) << same;
    EXPECT_EQ(w["xpos_min_px"], "1866");
    EXPECT_EQ(w["xpos_max_px"], "2116");
    EXPECT_EQ(w["ypos_min_px"], "272");  // the highest point on the screen
    EXPECT_EQ(w["ypos_max_px"], "522");
}

// Screen pixels need the place of the window: a file without a sidecar, or
// an entry without ClientOrigin, is refused with one line and nothing on
// standard output; window pixels need only the scale (1 without an entry).
TEST_F(FramesFile, ScreenPixelsNeedTheClientOrigin) {
    WritePixels({{933, 261}, {934, 260}}, 1);
    ASSERT_EQ(RunTrajectories(file, 10, std::nullopt, out, err, Units::Window), 0) << err.str();
    EXPECT_EQ(out.str(), "file,mt_id,timestamps,xpos_px,ypos_px,buttons\ntwo.txt,1,0,933,261,0\ntwo.txt,1,10,934,260,0\n");

    const struct {
        const char* what;
        bool sidecar;
        const char* message;
    } cases[] = {
        {"no sidecar", false, "quillPath1_v1: two.txt: recording 1 has no sidecar entry"},
        {"an entry without ClientOrigin", true, "quillPath1_v1: two.txt: recording 1 has no ClientOrigin in its sidecar entry"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(SidecarPathFor(file));
        if (c.sidecar)
            WriteFile(SidecarPathFor(file),
                      R"({"SoftwareName": "quillPath1_v1", "SampleFile": "two.txt", "Recordings": [)"
                      R"({"StartDateTime": "2026-12-17T09:15:02.125Z", "SamplingPeriodMs": 10, "FirstLine": 1, )"
                      R"("LineCount": 2, "StopReason": "closed", "Scale": 1}]})");
        for (bool measures : {false, true}) {
            out.str("");
            err.str("");
            const int code = measures ? RunMeasures(file, 10, out, err, Units::Screen)
                                      : RunTrajectories(file, 10, std::nullopt, out, err, Units::Screen);
            EXPECT_EQ(code, 1) << c.what;
            EXPECT_EQ(out.str(), "") << c.what;
            EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << c.what << ": " << err.str();
            const std::string said = err.str();
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

}  // namespace
