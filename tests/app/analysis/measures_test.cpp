// Trajectory measures: analytic paths, the CSV's numbers, and the CSV of whole
// files.
#include "app/analysis/measures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "sample_files.h"

namespace {

using namespace qp;

// Points as the sample file holds them: each value rounded to six decimals.
SamplePoint AsWritten(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%f %f", x, y);
    SamplePoint p;
    std::sscanf(text, "%lf %lf", &p.x, &p.y);
    return p;
}

// A path through the corners, in equal steps of about `step` along each
// segment; the corners themselves are points.
std::vector<SamplePoint> Path(std::vector<SamplePoint> corners, double step) {
    std::vector<SamplePoint> points = {AsWritten(corners[0].x, corners[0].y)};
    for (size_t c = 1; c < corners.size(); ++c) {
        const SamplePoint a = corners[c - 1], b = corners[c];
        const int steps = int(std::lround(std::hypot(b.x - a.x, b.y - a.y) / step));
        for (int k = 1; k <= steps; ++k)
            points.push_back(AsWritten(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps));
    }
    return points;
}

std::vector<SamplePoint> Reversed(std::vector<SamplePoint> p) {
    std::reverse(p.begin(), p.end());
    return p;
}

std::vector<SamplePoint> Repeated(std::vector<SamplePoint> p, int times) {
    std::vector<SamplePoint> out;
    for (const auto& q : p) out.insert(out.end(), size_t(times), q);
    return out;
}

std::vector<double> Times(size_t n, double periodMs) {
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = double(i) * periodMs;
    return t;
}

// ---- Analytic fixtures ----------------------------------------------------------

using Member = double TrajectoryMeasures::*;
using TM = TrajectoryMeasures;
const double r2 = std::sqrt(2.0);

struct Fixture {
    const char* name;
    std::vector<SamplePoint> points;
    double periodMs;
    std::vector<std::pair<Member, double>> expected;  // NaN: NA
};

std::string NameOf(Member m) {
    const std::pair<Member, const char*> names[] = {
        {&TM::xpos_max, "xpos_max"}, {&TM::xpos_min, "xpos_min"}, {&TM::ypos_max, "ypos_max"},
        {&TM::ypos_min, "ypos_min"}, {&TM::MAD, "MAD"}, {&TM::MAD_time, "MAD_time"},
        {&TM::MD_above, "MD_above"}, {&TM::MD_above_time, "MD_above_time"},
        {&TM::MD_below, "MD_below"}, {&TM::MD_below_time, "MD_below_time"}, {&TM::AD, "AD"},
        {&TM::AUC, "AUC"}, {&TM::xpos_flips, "xpos_flips"}, {&TM::ypos_flips, "ypos_flips"},
        {&TM::xpos_reversals, "xpos_reversals"}, {&TM::ypos_reversals, "ypos_reversals"},
        {&TM::RT, "RT"}, {&TM::initiation_time, "initiation_time"}, {&TM::idle_time, "idle_time"},
        {&TM::total_dist, "total_dist"}, {&TM::vel_max, "vel_max"}, {&TM::vel_max_time, "vel_max_time"},
    };
    for (const auto& [member, name] : names)
        if (member == m) return name;
    return "?";
}

TEST(Measures, AnalyticPaths) {
    const double NA = kNA;
    const std::vector<SamplePoint> L = Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01);
    const Fixture fixtures[] = {
        // Steps of (0.006, 0.008): every point exactly on the line in six decimals.
        {"straight diagonal", Path({{0, 0}, {0.6, 0.8}}, 0.01), 10,
         {{&TM::MAD, 0}, {&TM::MAD_time, 0}, {&TM::MD_above, 0}, {&TM::MD_below, 0}, {&TM::AD, 0},
          {&TM::AUC, 0}, {&TM::total_dist, 1.0}, {&TM::xpos_flips, 0},
          {&TM::ypos_flips, 0}}},
        {"L up then right", L, 10,
         {{&TM::MAD, 0.8 / r2}, {&TM::MAD_time, 800}, {&TM::MD_above, 0.8 / r2},
          {&TM::MD_above_time, 800}, {&TM::MD_below, 0}, {&TM::MD_below_time, 0},
          {&TM::AD, 0.64 / r2 * 100 / 161}, {&TM::AUC, 0.32}, {&TM::total_dist, 1.6}, {&TM::RT, 1600},
          {&TM::xpos_max, 0.8}, {&TM::xpos_min, 0}, {&TM::ypos_max, 0.8}, {&TM::ypos_min, 0},
          {&TM::xpos_flips, 0}, {&TM::ypos_flips, 0}, {&TM::initiation_time, 0}, {&TM::idle_time, 0},
          {&TM::vel_max, 0.001}}},
        // Run backwards it ends lower than it starts: every sign turns.
        {"L backwards", Reversed(L), 10,
         {{&TM::MAD, -0.8 / r2}, {&TM::MAD_time, 800}, {&TM::MD_above, 0}, {&TM::MD_above_time, 0},
          {&TM::MD_below, -0.8 / r2}, {&TM::MD_below_time, 800}, {&TM::AUC, -0.32},
          {&TM::total_dist, 1.6}, {&TM::RT, 1600}}},
        // Right then up: the path bends below the direct one.
        {"right then up", Path({{0, 0}, {0.8, 0}, {0.8, 0.8}}, 0.01), 10,
         {{&TM::MAD, -0.8 / r2}, {&TM::MAD_time, 800}, {&TM::MD_above, 0}, {&TM::MD_below, -0.8 / r2},
          {&TM::AUC, -0.32}}},
        // Ending lower, bending above the direct path: negative by the turn.
        {"right then down", Path({{0, 0}, {0.8, 0}, {0.8, -0.8}}, 0.01), 10,
         {{&TM::MAD, -0.8 / r2}, {&TM::AUC, -0.32}, {&TM::ypos_min, -0.8}}},
        {"right, left, right", Path({{0, 0}, {0.3, 0}, {0.1, 0}, {0.4, 0}}, 0.05), 10,
         {{&TM::xpos_flips, 2}, {&TM::ypos_flips, 0}, {&TM::MAD, 0}, {&TM::AUC, 0},
          {&TM::total_dist, 0.8}, {&TM::xpos_reversals, 0}}},
        {"up, down, up, down", Path({{0, 0}, {0, 0.2}, {0, -0.2}, {0, 0.4}, {0, 0.3}}, 0.1), 10,
         {{&TM::ypos_flips, 3}, {&TM::xpos_flips, 0}, {&TM::ypos_reversals, 2}}},
        {"crossing the axes, zeros left out", {{-0.2, 0.5}, {0, 0.5}, {0.2, 0}, {0, -0.5}, {-0.1, 0.5}}, 10,
         {{&TM::xpos_reversals, 2}, {&TM::ypos_reversals, 2}, {&TM::xpos_flips, 1}}},
        {"pause at the start", Repeated({{0, 0}}, 10), 10, {{&TM::initiation_time, NA}, {&TM::idle_time, 90}}},
        {"pause, then up", [] {
             auto p = Repeated({{0.1, 0.1}}, 10);
             auto up = Path({{0.1, 0.1}, {0.1, 0.5}}, 0.1);
             p.insert(p.end(), up.begin() + 1, up.end());
             return p;
         }(),
         10,
         {{&TM::initiation_time, 90}, {&TM::idle_time, 90}, {&TM::RT, 130}, {&TM::MAD, 0},
          {&TM::vel_max, 0.01}}},
        // A 125 Hz mouse sampled every 1 ms: each position is read 8 times.
        {"repeated positions", Repeated(Path({{0, 0}, {0.036, 0}}, 0.004), 8), 1,
         {{&TM::xpos_flips, 0}, {&TM::ypos_flips, 0}, {&TM::idle_time, 70}, {&TM::initiation_time, 7},
          {&TM::total_dist, 0.036}, {&TM::RT, 79}, {&TM::vel_max, 0.004}, {&TM::vel_max_time, 7}}},
        {"fastest step", {{0, 0}, {0.1, 0}, {0.4, 0}, {0.5, 0}, {0.8, 0}}, 10,
         {{&TM::vel_max, 0.03}, {&TM::vel_max_time, 10}}},
        {"back where it started", Path({{0, 0}, {0.4, 0.4}, {0, 0}}, 0.1), 10,
         {{&TM::MAD, NA}, {&TM::MAD_time, NA}, {&TM::MD_above, NA}, {&TM::MD_below, NA},
          {&TM::AD, NA}, {&TM::AUC, NA}, {&TM::total_dist, 0.8 * r2}, {&TM::RT, 120}}},
        {"one line", {{0.5, -0.25}}, 10,
         {{&TM::xpos_max, 0.5}, {&TM::ypos_min, -0.25}, {&TM::RT, 0}, {&TM::MAD, NA}, {&TM::AUC, NA},
          {&TM::vel_max, NA}, {&TM::vel_max_time, NA}, {&TM::initiation_time, NA},
          {&TM::idle_time, 0}, {&TM::total_dist, 0}, {&TM::xpos_flips, 0}, {&TM::xpos_reversals, 0}}},
        {"no lines", {}, 10, {{&TM::xpos_max, NA}, {&TM::RT, NA}, {&TM::total_dist, NA}, {&TM::xpos_flips, NA}}},
    };
    for (const auto& f : fixtures) {
        const TrajectoryMeasures m = MeasureTrajectory(f.points, Times(f.points.size(), f.periodMs));
        for (const auto& [member, value] : f.expected) {
            if (std::isnan(value))
                EXPECT_TRUE(std::isnan(m.*member)) << f.name << ": " << NameOf(member) << " = " << m.*member;
            else
                EXPECT_NEAR(m.*member, value, 1e-9) << f.name << ": " << NameOf(member);
        }
    }
}

// ---- Numbers ---------------------------------------------------------------------

// Every number prints as %.10g in the C locale would (without negative
// zero), whichever way it is formatted: the file's six-decimal values,
// whole milliseconds, interpolated values, the very small and the very large.
TEST(Measures, NumbersPrintAsTenSignificantDigits) {
    std::mt19937_64 rng(2024);
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.000001, 0.0001, 0.00011, 9999.999999, 10000.5,
                                  1e10, 9999999999.0, 12345678901.0, 1e-5, 0.075, 0.1 * 0.75, 1.0 / 3.0,
                                  123456.7, 1e300, -2.5e-300, 4.9e-324};
    std::uniform_int_distribution<int64_t> micro(-20'000'000'000, 20'000'000'000);
    std::uniform_int_distribution<int64_t> whole(-20'000'000'000, 20'000'000'000);
    std::uniform_real_distribution<double> any(-2.0, 2.0);
    for (int i = 0; i < 20000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", double(micro(rng)) / 1e6);  // as the sample file writes
        values.push_back(std::strtod(text, nullptr));
        values.push_back(double(whole(rng)));
        values.push_back(any(rng) * std::pow(10.0, double(i % 30 - 15)));
    }
    for (double v : values) {
        std::string found;
        AppendCsvNumber(found, v);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.10g", v == 0.0 ? 0.0 : v);
        ASSERT_EQ(found, expected) << std::hexfloat << v;
    }
    std::string na;
    AppendCsvNumber(na, kNA);
    EXPECT_EQ(na, "NA");
}

// ---- Whole files ---------------------------------------------------------------

class MeasuresFile : public SampleFileTest {
protected:
    int Run(std::optional<int> period = std::nullopt) {
        out.str("");
        err.str("");
        return RunMeasures(file, period, out, err);
    }
    // The CSV as rows of column name -> text.
    std::vector<std::map<std::string, std::string>> Rows() const {
        std::istringstream in(out.str());
        std::string line, cell;
        std::getline(in, line);
        std::vector<std::string> header;
        for (std::istringstream h(line); std::getline(h, cell, ',');) header.push_back(cell);
        std::vector<std::map<std::string, std::string>> rows;
        while (std::getline(in, line)) {
            std::map<std::string, std::string> row;
            size_t i = 0;
            for (std::istringstream r(line); std::getline(r, cell, ','); ++i)
                row[i < header.size() ? header[i] : "extra"] = cell;
            EXPECT_EQ(i, header.size()) << line;
            rows.push_back(row);
        }
        return rows;
    }

    std::ostringstream out, err;
};

TEST_F(MeasuresFile, HeaderNamesTheColumnsInOrder) {
    WriteSamples({{0, 0}});
    ASSERT_EQ(Run(10), 0) << err.str();
    const std::string header = out.str().substr(0, out.str().find('\n'));
    EXPECT_EQ(header,
              "Recording,Label,FirstLine,Lines,xpos_max,xpos_min,ypos_max,ypos_min,MAD,MAD_time,"
              "MD_above,MD_above_time,MD_below,MD_below_time,AD,AUC,xpos_flips,ypos_flips,"
              "xpos_reversals,ypos_reversals,RT,initiation_time,idle_time,total_dist,vel_max,"
              "vel_max_time");
}

TEST_F(MeasuresFile, WithoutSidecarTheWholeFileIsOneRecordingAtTheGivenPeriod) {
    WriteSamples(Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01));
    EXPECT_EQ(Run(), 2);
    EXPECT_NE(err.str().find("--period"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    ASSERT_EQ(Run(10), 0) << err.str();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const std::map<std::string, std::string> expected = {
        {"Recording", "1"}, {"FirstLine", "1"}, {"Lines", "161"}, {"MAD", "0.5656854249"},
        {"MAD_time", "800"}, {"AUC", "0.32"}, {"total_dist", "1.6"}, {"RT", "1600"},
        {"MD_below", "0"}, {"xpos_min", "0"}, {"ypos_max", "0.8"},
    };
    for (const auto& [column, text] : expected) EXPECT_EQ(rows[0].at(column), text) << column;
}

TEST_F(MeasuresFile, OneRowPerSidecarEntryAtItsOwnPeriodAndSkips) {
    const std::string before = "earlier content of another kind\n";
    const auto first = Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01);           // 161 lines from 2
    const auto second = Path({{0, 0}, {0.3, 0}, {0.1, 0}, {0.4, 0}}, 0.05);  // 17 lines from 163
    ASSERT_EQ(first.size(), 161u);
    ASSERT_EQ(second.size(), 17u);
    WriteFile(file, before + SampleLines(first) + SampleLines(second) + SampleLines({{1, 1}}));  // a stray line
    RecordingEntry a = Entry(2, 161, 10);
    RecordingEntry b = Entry(163, 17, 20, {{170, 3}}, "closed");
    WriteSidecar({a, b});

    ASSERT_EQ(Run(), 0) << err.str();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("FirstLine"), "2");
    EXPECT_EQ(rows[0].at("Lines"), "161");
    EXPECT_EQ(rows[0].at("RT"), "1600");
    EXPECT_EQ(rows[0].at("AUC"), "0.32");
    EXPECT_EQ(rows[1].at("Recording"), "2");
    EXPECT_EQ(rows[1].at("FirstLine"), "163");
    EXPECT_EQ(rows[1].at("Lines"), "17");
    EXPECT_EQ(rows[1].at("xpos_flips"), "2");
    EXPECT_EQ(rows[1].at("RT"), std::to_string((16 + 3) * 20));
    EXPECT_EQ(rows[1].at("MAD"), "0");
    EXPECT_EQ(rows[1].at("xpos_max"), "0.4");
}

// A label comes after the recording's number: as it is, empty without one,
// quoted when it holds a comma, a quote or a line break.
TEST_F(MeasuresFile, LabelsFollowTheRecordingNumberQuotedAsCsvRequires) {
    WriteSamples({{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}});
    std::vector<RecordingEntry> entries = {Entry(1, 1, 10, {}, "command"), Entry(2, 1, 10, {}, "command"),
                                           Entry(3, 1, 10, {}, "command"), Entry(4, 1, 10, {}, "command")};
    entries[0].label = "trial 1";
    entries[2].label = "go, \"now\"\nplease";
    entries[3].label = "";
    WriteSidecar(entries);
    ASSERT_EQ(Run(), 0) << err.str();
    std::istringstream in(out.str());
    std::string header, all;
    std::getline(in, header);
    for (std::string line; std::getline(in, line);) all += line + "\n";
    EXPECT_NE(all.find("1,trial 1,1,1,"), std::string::npos) << all;
    EXPECT_NE(all.find("\n2,,2,1,"), std::string::npos) << all;
    EXPECT_NE(all.find("\n3,\"go, \"\"now\"\"\nplease\",3,1,"), std::string::npos) << all;
    EXPECT_NE(all.find("\n4,,4,1,"), std::string::npos) << all;
}

// A file that cannot be read (the cases: sample_reader_test.cpp) prints no
// CSV, one line on stderr and the reader's exit code.
TEST_F(MeasuresFile, AFileThatCannotBeReadGivesItsMessageAndExitCode) {
    WriteFile(file, SampleLines({{0, 0}}) + "0.1 0.2\r\n");
    EXPECT_EQ(Run(10), 1);
    EXPECT_EQ(err.str(), "quillPath1_v1: " + file + ":2: not a sample line (X<TAB>Y)\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(MeasuresFile, NumbersIgnoreTheUsersLocale) {
    WriteSamples(Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01));
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    std::ostringstream localeOut, localeErr;
    localeOut.imbue(std::locale());
    const int code = RunMeasures(file, 10, localeOut, localeErr);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(code, 0) << localeErr.str();
    EXPECT_NE(localeOut.str().find(",0.5656854249,800,"), std::string::npos) << localeOut.str();
}

}  // namespace
