// Trajectories for mousetrap: the time normalisation against values worked
// out by hand, and whole files in long and normalised form, line for line.
#include "app/analysis/trajectories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sample_files.h"

namespace {

using namespace qp;

// ---- Time normalisation ---------------------------------------------------------

struct Row {
    double t, x, y;
};

std::string Show(const std::vector<NormalizedPoint>& points) {
    std::ostringstream s;
    for (const auto& p : points) s << "(" << p.timeMs << ", " << p.x << ", " << p.y << ") ";
    return s.str();
}

TEST(TimeNormalize, MatchesValuesWorkedOutByHand) {
    const struct {
        const char* what;
        std::vector<SamplePoint> points;
        std::vector<double> times;
        int steps;
        std::vector<Row> expected;  // empty: cannot be normalised
    } cases[] = {
        // Times 0, 7.5, 15, 22.5, 30: 7.5 is 3/4 of the way to 10; 15 and
        // 22.5 are 1/4 and 5/8 of the way from 10 to 30.
        {"3 points at 0, 10, 30 ms to 5 steps",
         {{0, 0}, {0.1, 0.2}, {0.5, -0.2}}, {0, 10, 30}, 5,
         {{0, 0, 0}, {7.5, 0.075, 0.15}, {15, 0.2, 0.1}, {22.5, 0.35, -0.05}, {30, 0.5, -0.2}}},
        {"2 steps: the ends", {{0, 0}, {0.1, 0.2}, {0.5, -0.2}}, {0, 10, 30}, 2, {{0, 0, 0}, {30, 0.5, -0.2}}},
        // Step times that fall on points take the points' own values.
        {"steps on the points", {{0.25, 1}, {0.5, 2}, {1, 3}}, {0, 50, 100}, 3,
         {{0, 0.25, 1}, {50, 0.5, 2}, {100, 1, 3}}},
        {"more steps than points", {{0, 1}, {1, 0}}, {0, 40}, 5,
         {{0, 0, 1}, {10, 0.25, 0.75}, {20, 0.5, 0.5}, {30, 0.75, 0.25}, {40, 1, 0}}},
        // As R's approx: points in order of time, equal times as their mean.
        {"out of order", {{0.5, -0.2}, {0, 0}, {0.1, 0.2}}, {30, 0, 10}, 5,
         {{0, 0, 0}, {7.5, 0.075, 0.15}, {15, 0.2, 0.1}, {22.5, 0.35, -0.05}, {30, 0.5, -0.2}}},
        {"equal times as their mean", {{0, 0}, {0.2, 0.4}, {0.4, 0}, {1, 1}}, {0, 10, 10, 20}, 3,
         {{0, 0, 0}, {10, 0.3, 0.2}, {20, 1, 1}}},
        {"one point", {{0.5, 0.5}}, {0}, 101, {}},
        {"no points", {}, {}, 101, {}},
        {"one time only", {{0, 0}, {1, 1}}, {5, 5}, 4, {}},
        {"fewer than two steps", {{0, 0}, {1, 1}}, {0, 10}, 1, {}},
    };
    for (const auto& c : cases) {
        const auto found = TimeNormalize(c.points, c.times, c.steps);
        ASSERT_EQ(found.size(), c.expected.size()) << c.what << ": " << Show(found);
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_DOUBLE_EQ(found[k].timeMs, c.expected[k].t) << c.what << " step " << k + 1;
            EXPECT_DOUBLE_EQ(found[k].x, c.expected[k].x) << c.what << " step " << k + 1;
            EXPECT_DOUBLE_EQ(found[k].y, c.expected[k].y) << c.what << " step " << k + 1;
        }
    }
}

// mousetrap's default of 101 steps over a long recording: every step's time
// is equally spaced, ends exact, and a straight path stays on its line.
TEST(TimeNormalize, ManyStepsOverAStraightPath) {
    std::vector<SamplePoint> points;
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        points.push_back({i * 0.001, -i * 0.0005});
        times.push_back(i * 7.0);
    }
    const auto found = TimeNormalize(points, times, 101);
    ASSERT_EQ(found.size(), 101u);
    EXPECT_EQ(found.front().timeMs, 0.0);
    EXPECT_EQ(found.back().timeMs, 6993.0);
    EXPECT_EQ(found.back().x, points.back().x);
    for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_NEAR(found[k].timeMs, k * 69.93, 1e-9) << k;
        EXPECT_NEAR(found[k].x, found[k].timeMs / 7000.0, 1e-12) << k;
        EXPECT_NEAR(found[k].y, -found[k].x / 2, 1e-12) << k;
    }
}

TEST(Trajectories, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"two.txt", "two.txt"},
        {"a b.txt", "a b.txt"},
        {"a,b.txt", "\"a,b.txt\""},
        {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, c.text);
        EXPECT_EQ(out, c.field) << c.text;
    }
}

// ---- Whole files -------------------------------------------------------------------

class TrajectoriesFile : public SampleFileTest {
protected:
    int Run(std::optional<int> steps = std::nullopt, std::optional<int> period = std::nullopt) {
        out.str("");
        err.str("");
        return RunTrajectories(file, period, steps, out, err);
    }

    std::ostringstream out, err;
};

// A line before the first recording, a recording at 10 ms with two ticks
// skipped after its second line, and one at 20 ms.
const char* const kTwoRecordings =
    "earlier content\n"
    "0.000000\t0.000000\r\n"
    "0.100000\t-0.250000\r\n"
    "0.123456\t0.500000\r\n"
    "-1.000000\t1.000000\r\n"
    "0.333333\t-0.666667\r\n";

TEST_F(TrajectoriesFile, LongFormatLineForLineWithTheSkipInTheTimestamps) {
    WriteFile(file, kTwoRecordings);
    WriteSidecar({Entry(2, 3, 10, {{3, 2}}), Entry(5, 2, 20)});
    ASSERT_EQ(Run(), 0) << err.str();
    EXPECT_EQ(out.str(),
              "file,mt_id,timestamps,xpos,ypos,buttons\n"
              "two.txt,1,0,0,0,0\n"
              "two.txt,1,10,0.1,-0.25,0\n"
              "two.txt,1,40,0.123456,0.5,0\n"
              "two.txt,2,0,-1,1,0\n"
              "two.txt,2,20,0.333333,-0.666667,0\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(TrajectoriesFile, WithoutSidecarTheWholeFileIsOneRecordingAtThePeriod) {
    WriteFile(file, "0.5\t0.25\n-0.5\t0.75\n");
    EXPECT_EQ(Run(), 2);
    EXPECT_NE(err.str().find("--period"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(Run(std::nullopt, 50), 0) << err.str();
    EXPECT_EQ(out.str(), "file,mt_id,timestamps,xpos,ypos,buttons\ntwo.txt,1,0,0.5,0.25,0\ntwo.txt,1,50,-0.5,0.75,0\n");
}

// The 0, 10, 30 ms recording from a file (10 ms, one tick skipped after its
// second line); a one-line recording is left out and named on stderr.
TEST_F(TrajectoriesFile, NormalisedRowsAndARecordingTooShort) {
    WriteFile(file, "0\t0\n0.1\t0.2\n0.5\t-0.2\n0.7\t0.7\n");
    WriteSidecar({Entry(1, 3, 10, {{2, 1}}), Entry(4, 1, 10)});
    ASSERT_EQ(Run(5), 0) << err.str();
    EXPECT_EQ(out.str(),
              "file,mt_id,steps,timestamps,xpos,ypos,buttons\n"
              "two.txt,1,1,0,0,0,0\n"
              "two.txt,1,2,7.5,0.075,0.15,0\n"
              "two.txt,1,3,15,0.2,0.1,0\n"
              "two.txt,1,4,22.5,0.35,-0.05,0\n"
              "two.txt,1,5,30,0.5,-0.2,0\n");
    EXPECT_EQ(err.str(), "quillPath1_v1: recording 2 of two.txt has 1 line and cannot be normalised; left out\n");
}

TEST_F(TrajectoriesFile, FileNameIsQuotedWhenItHoldsAComma) {
    file = dir + "/a,b.txt";
    WriteFile(file, "0.5\t0.25\n");
    ASSERT_EQ(Run(std::nullopt, 50), 0) << err.str();
    EXPECT_EQ(out.str(), "file,mt_id,timestamps,xpos,ypos,buttons\n\"a,b.txt\",1,0,0.5,0.25,0\n");
}

// The buttons column: the state at the start, changed at the listed lines,
// the lines of a skip included; normalised rows take the state of the last
// line at or before their time, never a blend.
TEST_F(TrajectoriesFile, ButtonsHeldAtEachLineAndAtEachNormalisedTime) {
    WriteFile(file, "0\t0\n0.1\t0.2\n0.5\t-0.2\n0.7\t0.7\n");
    qp::RecordingEntry e = Entry(1, 4, 10, {{2, 1}});  // times 0, 10, 30, 40
    e.buttonsAtStart = 0b100;                          // right held from the start
    e.buttons = {{2, 0, true}, {3, 2, false}, {4, 0, false}};
    WriteSidecar({e});
    ASSERT_EQ(Run(), 0) << err.str();
    EXPECT_EQ(out.str(),
              "file,mt_id,timestamps,xpos,ypos,buttons\n"
              "two.txt,1,0,0,0,4\n"
              "two.txt,1,10,0.1,0.2,5\n"
              "two.txt,1,30,0.5,-0.2,1\n"
              "two.txt,1,40,0.7,0.7,0\n");
    ASSERT_EQ(Run(5), 0) << err.str();  // times 0, 10, 20, 30, 40
    EXPECT_EQ(out.str(),
              "file,mt_id,steps,timestamps,xpos,ypos,buttons\n"
              "two.txt,1,1,0,0,0,4\n"
              "two.txt,1,2,10,0.1,0.2,5\n"
              "two.txt,1,3,20,0.3,0,5\n"
              "two.txt,1,4,30,0.5,-0.2,1\n"
              "two.txt,1,5,40,0.7,0.7,0\n");
}

// Errors as the measures give them, and nothing on standard output then,
// also when earlier recordings were read before the fault.
TEST_F(TrajectoriesFile, ErrorsLeaveStandardOutputEmpty) {
    const struct {
        const char* what;
        std::string text;
        std::optional<std::vector<RecordingEntry>> sidecar;
        std::optional<int> period;
        std::optional<int> steps;
        int code;
        const char* message;
    } cases[] = {
        {"a malformed line in the second recording", std::string(kTwoRecordings) + "x\ty\n",
         std::vector{Entry(2, 3, 10), Entry(5, 3, 20)}, std::nullopt, std::nullopt, 1, "two.txt:7:"},
        {"the same, normalised", std::string(kTwoRecordings) + "x\ty\n",
         std::vector{Entry(2, 3, 10), Entry(5, 3, 20)}, std::nullopt, 101, 1, "two.txt:7:"},
        {"a disagreeing sidecar", kTwoRecordings, std::vector{Entry(2, 9, 10)}, std::nullopt, std::nullopt, 1,
         "the file holds 6 lines"},
        {"no sidecar, no period", "0\t0\n", std::nullopt, std::nullopt, 101, 2, "--period"},
        {"a period of 0", "0\t0\n", std::nullopt, 0, std::nullopt, 2, "at least 1 ms"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir + "/two.json");
        WriteFile(file, c.text);
        if (c.sidecar) WriteSidecar(*c.sidecar);
        EXPECT_EQ(Run(c.steps, c.period), c.code) << c.what << ": " << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
        EXPECT_EQ(out.str(), "") << c.what;
    }
    file = dir + "/missing.txt";
    EXPECT_EQ(Run(std::nullopt, 10), 1);
    EXPECT_NE(err.str().find("missing.txt"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
