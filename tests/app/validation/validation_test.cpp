// The validation: the check of lines against moves (a table of timelines),
// the report, and whole runs on a pointer of the test's own (a steady clock,
// a mover that sets the pointer, a sampling source that reads it, shifted by
// a pixel when asked, and a display that ignores the moves).
#include "app/validation/validation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "app/validation/validation_run.h"
#include "../steady_source.h"
#include "temp_folder.h"

namespace {

using namespace qp;

using qp::ValidationLine;
using qp::ValidationMove;

constexpr double kPeriod = 10;
constexpr POINT kOrigin{100, 50};

// Moves 0..count-1 of the path, each sent at its due time and confirmed
// 0.1 ms later; the first deadline at 0 (move 0 in force before it).
std::vector<ValidationMove> OnTimeMoves(int count) {
    std::vector<ValidationMove> moves;
    for (int k = 0; k < count; ++k) {
        const POINT p = qp::ValidationPathPoint(k);
        const double due = k == 0 ? -kPeriod : k * kPeriod - kPeriod / 2;
        moves.push_back({POINT{p.x + kOrigin.x, p.y + kOrigin.y}, due, due, due + 0.1});
    }
    return moves;
}

// Line k at deadline k x period, read `readAfter` ms later, showing move `shows`.
ValidationLine LineOf(const std::vector<ValidationMove>& moves, int k, int shows, double readAfter = 0.05) {
    return ValidationLine{k + 1, k, moves[shows].screen, k * kPeriod, k * kPeriod + readAfter};
}

}  // namespace

TEST(ValidationPath, MovesDifferFromTheLastAndStayOnTheGridWithoutComingBack) {
    std::set<std::pair<int, int>> seen;
    POINT last = qp::ValidationPathPoint(0);
    for (int k = 0; k < 160 * 160; ++k) {
        const POINT p = qp::ValidationPathPoint(k);
        ASSERT_TRUE(p.x >= 683 && p.x < 683 + 500 && p.y >= 11 && p.y < 11 + 500) << "move " << k;
        ASSERT_TRUE(seen.insert({p.x, p.y}).second) << "move " << k << " comes back";
        if (k > 0) ASSERT_FALSE(p.x == last.x && p.y == last.y) << "move " << k;
        last = p;
    }
    // A recorded value maps back to the pixel it came from.
    const POINT origin = qp::ValidationClientOrigin(SIZE{1920, 1080});
    EXPECT_EQ(origin.x, 960 - 933);
    EXPECT_EQ(origin.y, 540 - 261);
    const POINT back = qp::ScreenPixelOf((700 - 933) / 250.0, (30 - 261) / -250.0, origin);
    EXPECT_EQ(back.x, 700 + origin.x);
    EXPECT_EQ(back.y, 30 + origin.y);
}

// Timelines of moves and lines, and what the check makes of them.
TEST(ValidationCheck, ClassifiesEveryLine) {
    struct Case {
        const char* name;
        // Changes the on-time moves and the lines of 6 deadlines.
        std::function<void(std::vector<ValidationMove>&, std::vector<ValidationLine>&)> change;
        std::uint64_t onTime, moverLate, mismatched;
        std::map<std::int64_t, std::uint64_t> lateBy;
        double maxErrorPx;
    };
    const Case cases[] = {
        {"every line on time", [](auto&, auto&) {}, 6, 0, 0, {}, 0},
        {"a reading 2.3 periods late shows the move due then, for each line it catches up",
         [](auto& m, auto& l) {
             for (int k = 2; k <= 4; ++k) l[k] = LineOf(m, k, 4, 43 - 10 * k);
         },
         4, 0, 0, {{1, 1}, {2, 1}}, 0},
        {"catch-up lines share a late reading",
         [](auto& m, auto& l) {
             l[2] = LineOf(m, 2, 3, 12);
             l[3] = LineOf(m, 3, 3, 2);
         },
         5, 0, 0, {{1, 1}}, 0},
        {"the reading began before a move but ended after it (before the next reading)",
         [](auto& m, auto& l) { l[2] = LineOf(m, 2, 3, 1); },
         5, 0, 0, {{1, 1}}, 0},
        {"a move confirmed late: its line still shows the move before",
         [](auto& m, auto& l) {
             m[3].sentMs = 29;
             m[3].confirmedMs = 31;
             l[3] = LineOf(m, 3, 2, 0.05);
         },
         5, 1, 0, {}, 0},
        {"positions shifted by a pixel",
         [](auto&, auto& l) {
             for (ValidationLine& line : l) ++line.screen.x;
         },
         0, 0, 6, {}, 1},
        {"a move shown before any reading could have seen it",
         [](auto& m, auto& l) { l[1] = LineOf(m, 1, 3, 0.05); },
         5, 0, 1, {}, 3},
        {"a position of no move nearby",
         [](auto&, auto& l) { l[4].screen = POINT{kOrigin.x + 1000, kOrigin.y + 21}; },
         5, 0, 1, {}, 1000 - (683 + 10 + 3 * 5)},
    };
    for (const Case& c : cases) {
        std::vector<ValidationMove> moves = OnTimeMoves(7);
        std::vector<ValidationLine> lines;
        for (int k = 0; k < 6; ++k) lines.push_back(LineOf(moves, k, k));
        c.change(moves, lines);
        const qp::ValidationResult r = qp::CheckValidation(moves, lines, kPeriod, 6 * kPeriod);
        EXPECT_EQ(r.lines, 6u) << c.name;
        EXPECT_EQ(r.onTime, c.onTime) << c.name;
        EXPECT_EQ(r.moverLate, c.moverLate) << c.name;
        EXPECT_EQ(r.mismatched, c.mismatched) << c.name;
        EXPECT_EQ(r.lateBy, c.lateBy) << c.name;
        EXPECT_DOUBLE_EQ(r.maxErrorPx, c.maxErrorPx) << c.name;
        EXPECT_EQ(r.Passed(), c.mismatched == 0) << c.name;
    }
}

TEST(ValidationReport, NamesMismatchesAndGivesTimingWhenThereIsSome) {
    std::vector<ValidationMove> moves = OnTimeMoves(20);
    std::vector<ValidationLine> lines;
    for (int k = 0; k < 14; ++k) lines.push_back(LineOf(moves, k, k));
    lines[1] = LineOf(moves, 1, 3, 16);  // the move in force two periods later
    lines[2].readMs = lines[1].readMs;    // the catch-up line of that reading
    for (int k = 2; k < 14; ++k) ++lines[k].screen.y;  // 12 mismatches
    const qp::ValidationResult r = qp::CheckValidation(moves, lines, kPeriod, 14 * kPeriod);
    const std::string report = qp::ValidationReport(r, {{"OnTimeShare", "0.9731"}, {"LateMsP99", "0.42"}});
    const POINT m2 = moves[2].screen;
    EXPECT_NE(report.find("14 lines"), std::string::npos) << report;
    EXPECT_NE(report.find("late (a later move):       1 (2: 1; at most 2 periods)"), std::string::npos) << report;
    EXPECT_NE(report.find("matching no move:          12"), std::string::npos) << report;
    EXPECT_NE(report.find("largest position error:    1.0 px"), std::string::npos) << report;
    EXPECT_NE(report.find("mismatch: line 3 (deadline +20.000 ms): recorded (" + std::to_string(m2.x) + ", " +
                          std::to_string(m2.y + 1) + "), the move due was (" + std::to_string(m2.x) + ", " +
                          std::to_string(m2.y) + ")"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("mismatch: line 12 "), std::string::npos) << report;
    EXPECT_EQ(report.find("mismatch: line 13 "), std::string::npos) << "ten are named\n" << report;
    EXPECT_NE(report.find("... and 2 more mismatches"), std::string::npos) << report;
    EXPECT_NE(report.find("  Timing: OnTimeShare 0.9731 LateMsP99 0.42\n"), std::string::npos) << report;
    EXPECT_NE(report.find("FAILED: 12 of 14 lines matched no move."), std::string::npos) << report;

    // Lateness in classes, however long a stall was.
    qp::ValidationResult stalled;
    stalled.lines = stalled.onTime = 1000;
    stalled.lateBy = {{1, 50}, {2, 31}, {3, 1}, {9, 2}, {10, 3}, {99, 4}, {100, 5}, {318, 1}};
    const std::string classes = qp::ValidationReport(stalled, {});
    EXPECT_NE(classes.find("late (a later move):       97 (1 period: 50, 2: 31, 3-9: 3, 10-99: 7, 100+: 6; "
                           "at most 318 periods)\n"),
              std::string::npos)
        << classes;

    const std::string passed = qp::ValidationReport(qp::CheckValidation(moves, {}, kPeriod, 0), {});
    EXPECT_NE(passed.find("FAILED: no line was recorded."), std::string::npos) << passed;
    EXPECT_EQ(passed.find("Timing"), std::string::npos) << passed;
}

// ------------------------------------------------------------- whole runs

namespace {

// The pointer the test's display has, shared by its mover and its sources.
struct FakeDisplay {
    std::atomic<int> x{7}, y{9};
    std::atomic<int> shift{0};            // what the sampling source adds to x
    std::atomic<bool> ignoresMoves{false};
};

class FakeSource : public SteadyClockSource {
public:
    explicit FakeSource(FakeDisplay& display) : m_display(display) {}
    bool QueryPointer(POINT& screen, std::optional<POINT>&, unsigned&) override {
        screen = POINT{m_display.x.load() + m_display.shift.load(), m_display.y.load()};
        return true;
    }

private:
    FakeDisplay& m_display;
};

class FakeMover : public backend::PointerMover {
public:
    explicit FakeMover(FakeDisplay& display) : m_display(display) {}
    bool Position(POINT& screen) override {
        screen = POINT{m_display.x.load(), m_display.y.load()};
        return true;
    }
    bool MoveTo(POINT screen, POINT& reached) override {
        if (!m_display.ignoresMoves) {
            // Each move of the path changes one coordinate: a reading between
            // the two stores sees the old place or the new one.
            m_display.y = screen.y;
            m_display.x = screen.x;
        }
        return Position(reached);
    }

private:
    FakeDisplay& m_display;
};

class ValidationRunTest : public ::testing::Test {
protected:

    int Run() {
        qp::ValidationDevices devices{std::make_unique<FakeSource>(m_display), std::make_unique<FakeSource>(m_display),
                                      std::make_unique<FakeMover>(m_display)};
        qp::ValidationSetup setup;
        setup.periodMs = 2;
        setup.lines = 60;
        setup.screen = SIZE{1024, 768};
        setup.folder = m_dir.Path();
        setup.realtime = false;  // the test's threads keep ordinary scheduling
        m_out.str("");
        m_err.str("");
        return qp::RunValidation(std::move(devices), setup, m_out, m_err);
    }
    bool FolderEmpty() const { return std::filesystem::is_empty(m_dir.Path()); }

    TempFolder m_dir{"validation"};
    FakeDisplay m_display;
    std::ostringstream m_out, m_err;
};

}  // namespace

TEST_F(ValidationRunTest, AFaithfulChainPassesEveryLineAndLeavesNothingBehind) {
    EXPECT_EQ(Run(), 0) << m_out.str() << m_err.str();
    EXPECT_NE(m_out.str().find("60 lines"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("matching no move:          0\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("Every line passed."), std::string::npos) << m_out.str();
    EXPECT_EQ(m_err.str(), "");
    EXPECT_EQ(m_display.x, 7);  // the pointer is back
    EXPECT_EQ(m_display.y, 9);
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ValidationRunTest, PositionsShiftedByAPixelFailWithTheMismatchesNamed) {
    m_display.shift = 1;
    EXPECT_EQ(Run(), 1) << m_out.str() << m_err.str();
    EXPECT_NE(m_out.str().find("matching no move:          60\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("largest position error:    1.0 px"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("mismatch: line 1 (deadline +0.000 ms): recorded ("), std::string::npos)
        << m_out.str();
    EXPECT_NE(m_out.str().find("FAILED: 60 of 60 lines matched no move."), std::string::npos) << m_out.str();
    EXPECT_EQ(m_display.x, 7);
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ValidationRunTest, ADisplayThatIgnoresTheMovesEndsWithStatus2) {
    m_display.ignoresMoves = true;
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_NE(m_err.str().find("the pointer did not move to"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("(it stayed at (7, 9))"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("needs an X11 session"), std::string::npos) << m_err.str();
    EXPECT_TRUE(FolderEmpty());
}
