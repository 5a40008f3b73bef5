// The validation: the known path, the check of lines against moves (a table
// of timelines) and the report.
#include "app/validation/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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
        if (k > 0) {
            ASSERT_FALSE(p.x == last.x && p.y == last.y) << "move " << k;
        }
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
