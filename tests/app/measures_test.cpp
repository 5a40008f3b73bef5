// Trajectory measures: analytic paths, line times with skipped ticks, the
// recordings a sidecar describes, and the CSV of whole files.
#include "app/measures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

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

// ---- Line times and recordings ------------------------------------------------

TEST(Measures, LineTimesAreNominalAndShiftedBySkips) {
    const struct { RecordingSpan span; std::vector<double> times; } cases[] = {
        {{1, 4, 50, {}}, {0, 50, 100, 150}},
        {{5, 6, 10, {{7, 2}, {3, 100}, {9, 1}}}, {0, 10, 20, 50, 60, 80}},  // before line 5: no shift
        {{1, 3, 1, {{1, 4000}}}, {0, 4001, 4002}},
        {{1, 2, 20, {{2, 5}}}, {0, 20}},  // after the last line: nothing to shift
        {{1, 0, 20, {}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LineTimes(c.span), c.times) << c.span.firstLine;
}

RecordingEntry Entry(int64_t firstLine, int64_t lineCount, const char* reason, int periodMs = 50) {
    RecordingEntry r;
    r.startDateTime = "2026-12-17T09:15:02.125Z";
    r.samplingPeriodMs = periodMs;
    r.firstLine = firstLine;
    r.lineCount = lineCount;
    r.stopReason = reason;
    return r;
}

TEST(Measures, RecordingsFollowTheSidecarEntries) {
    using Spans = std::vector<std::pair<int64_t, int64_t>>;  // first line, lines
    const struct {
        const char* what;
        std::vector<RecordingEntry> entries;
        int64_t fileLines;
        Spans spans;  // empty with error set: disagreement
        const char* error;
    } cases[] = {
        {"two in a row", {Entry(1, 5, "right button"), Entry(6, 3, "closed")}, 8, {{1, 5}, {6, 3}}, nullptr},
        {"lines from before", {Entry(4, 3, "right button")}, 6, {{4, 3}}, nullptr},
        {"lines after a finished entry stay out", {Entry(1, 3, "right button")}, 9, {{1, 3}}, nullptr},
        {"a running entry takes the rest", {Entry(1, 3, "recording")}, 9, {{1, 9}}, nullptr},
        {"an interrupted one up to the next", {Entry(1, 3, "interrupted"), Entry(10, 2, "closed")}, 11,
         {{1, 9}, {10, 2}}, nullptr},
        {"an empty entry", {Entry(1, 0, "right button"), Entry(1, 2, "closed")}, 2, {{1, 0}, {1, 2}}, nullptr},
        {"overlap", {Entry(1, 5, "right button"), Entry(5, 3, "closed")}, 8, {}, "overlap"},
        {"out of order", {Entry(6, 3, "right button"), Entry(1, 5, "closed")}, 8, {}, "overlap"},
        {"more lines than the file", {Entry(1, 5, "right button"), Entry(6, 3, "closed")}, 7, {},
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

class MeasuresFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qp_measures_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/two.txt";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string Lines(const std::vector<SamplePoint>& points) {
        std::string text;
        char line[64];
        for (const auto& p : points) {
            std::snprintf(line, sizeof line, "%f\t%f\r\n", p.x, p.y);
            text += line;
        }
        return text;
    }
    void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteSidecar(std::vector<RecordingEntry> entries) {
        SidecarDocument doc;
        doc.sampleFile = "two.txt";
        doc.recordings = std::move(entries);
        WriteFile(dir + "/two.json", SidecarToJson(doc));
    }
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

    std::string dir, file;
    std::ostringstream out, err;
};

TEST_F(MeasuresFile, HeaderNamesTheColumnsInOrder) {
    WriteFile(file, Lines({{0, 0}}));
    ASSERT_EQ(Run(10), 0) << err.str();
    const std::string header = out.str().substr(0, out.str().find('\n'));
    EXPECT_EQ(header,
              "Recording,FirstLine,Lines,xpos_max,xpos_min,ypos_max,ypos_min,MAD,MAD_time,"
              "MD_above,MD_above_time,MD_below,MD_below_time,AD,AUC,xpos_flips,ypos_flips,"
              "xpos_reversals,ypos_reversals,RT,initiation_time,idle_time,total_dist,vel_max,"
              "vel_max_time");
}

TEST_F(MeasuresFile, WithoutSidecarTheWholeFileIsOneRecordingAtTheGivenPeriod) {
    WriteFile(file, Lines(Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01)));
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
    WriteFile(file, before + Lines(first) + Lines(second) + Lines({{1, 1}}));  // a stray line
    RecordingEntry a = Entry(2, 161, "right button", 10);
    RecordingEntry b = Entry(163, 17, "closed", 20);
    b.skippedTicks = {{170, 3}};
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

TEST_F(MeasuresFile, ErrorsSayWhatAndExitWithTheirCode) {
    const std::string good = Lines({{0, 0}, {0.5, 0.5}});
    const struct {
        const char* what;
        std::string text;
        std::optional<std::vector<RecordingEntry>> sidecar;
        std::optional<int> period;
        int code;
        const char* message;
    } cases[] = {
        {"a malformed line", good + "0.100000 0.200000\r\n" + good, std::nullopt, 10, 1, "two.txt:3:"},
        {"trailing text", good + "0.1\t0.2x\n", std::nullopt, 10, 1, "two.txt:3:"},
        {"not a number", "nan\t0.5\n", std::nullopt, 10, 1, "two.txt:1:"},
        {"a disagreeing sidecar", good, std::vector{Entry(1, 3, "right button")}, std::nullopt, 1,
         "the file holds 2 lines"},
        {"a period of 0", good, std::nullopt, 0, 2, "at least 1 ms"},
        {"a bad line before the first recording is not read", "header\n" + good,
         std::vector{Entry(2, 2, "right button")}, std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir + "/two.json");
        WriteFile(file, c.text);
        if (c.sidecar) WriteSidecar(*c.sidecar);
        EXPECT_EQ(Run(c.period), c.code) << c.what << ": " << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
    }
    file = dir + "/missing.txt";
    EXPECT_EQ(Run(10), 1);
    EXPECT_NE(err.str().find("missing.txt"), std::string::npos) << err.str();
}

TEST_F(MeasuresFile, ForeignSidecarCountsAsNone) {
    WriteFile(file, Lines({{0, 0}, {0.5, 0.5}}));
    WriteFile(dir + "/two.json", R"({"SoftwareName": "othertool", "SampleFile": "two.csv"})");
    EXPECT_EQ(Run(), 2);
    ASSERT_EQ(Run(50), 0) << err.str();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].at("RT"), "50");
}

TEST_F(MeasuresFile, NumbersIgnoreTheUsersLocale) {
    WriteFile(file, Lines(Path({{0, 0}, {0, 0.8}, {0.8, 0.8}}, 0.01)));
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
