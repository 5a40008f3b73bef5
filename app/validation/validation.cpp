// The validation's path, check and report.
#include "app/validation/validation.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "app/common/grid_units.h"

namespace qp {

namespace {

// The path: a corner 10 pixels inside the grid picture, kSteps positions a
// row, kStepPx apart (480 pixels of the picture's 500).
constexpr int kCornerX = kGridPictureRect[0] + 10, kCornerY = kGridPictureRect[1] + 10;
constexpr int kSteps = 160, kStepPx = 3;
static_assert(10 + kStepPx * (kSteps - 1) < kGridPictureRect[2] && 10 + kStepPx * (kSteps - 1) < kGridPictureRect[3]);

double Distance(POINT a, POINT b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

std::string Format(const char* format, double a, double b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

POINT ValidationPathPoint(std::int64_t k) {
    const std::int64_t row = (k / kSteps) % kSteps;
    std::int64_t column = k % kSteps;
    if (row % 2 == 1) column = kSteps - 1 - column;
    return POINT{static_cast<LONG>(kCornerX + kStepPx * column), static_cast<LONG>(kCornerY + kStepPx * row)};
}

POINT ValidationClientOrigin(SIZE screen) {
    return POINT{screen.cx / 2 - kGridOriginX, screen.cy / 2 - kGridOriginY};
}

POINT ScreenPixelOf(double gridX, double gridY, POINT clientOrigin) {
    const ClientPixel p = GridToClient(SamplePoint{gridX, gridY});
    return POINT{clientOrigin.x + p.x, clientOrigin.y + p.y};
}

// ---------------------------------------------------------------- the check

ValidationResult CheckValidation(std::span<const ValidationMove> moves, std::span<const ValidationLine> lines,
                                 double periodMs, double endMs) {
    ValidationResult result;
    result.periodMs = periodMs;
    result.lines = lines.size();
    if (moves.empty()) {
        result.mismatched = lines.size();
        return result;
    }
    const auto last = static_cast<std::int64_t>(moves.size()) - 1;
    const double firstDeadline = lines.empty() ? 0 : lines.front().deadlineMs;
    // Each line's reading ended before the next one began: walking back,
    // the first later reading time seen.
    std::vector<double> readEnd(lines.size(), endMs);
    for (size_t i = lines.size(); i-- > 1;)
        readEnd[i - 1] = lines[i].readMs > lines[i - 1].readMs ? lines[i].readMs : readEnd[i];

    for (size_t i = 0; i < lines.size(); ++i) {
        const ValidationLine& l = lines[i];
        const std::int64_t due = std::clamp<std::int64_t>(l.tick, 0, last);
        const double from = l.deadlineMs, to = std::max({readEnd[i], l.readMs, l.deadlineMs});
        // The moves that may have been in force from `from` to `to`.
        std::int64_t lo = due, hi = due;
        while (lo > 0 && moves[lo].confirmedMs > from) --lo;
        while (hi < last && moves[hi + 1].sentMs <= to) ++hi;
        std::int64_t match = -1;
        double error = 1e300;
        for (std::int64_t m = lo; m <= hi; ++m) {
            const double d = Distance(l.screen, moves[m].screen);
            if (d == 0 && (match < 0 || m == due)) match = m;
            error = std::min(error, d);
        }
        const bool moverLate = due > 0 && moves[due].confirmedMs > moves[due].dueMs + periodMs / 4;
        if (match < 0) {
            ++result.mismatched;
            result.maxErrorPx = std::max(result.maxErrorPx, error);
            if (result.mismatches.size() < kNamedMismatches)
                result.mismatches.push_back({l.line, l.deadlineMs - firstDeadline, l.screen, moves[due].screen, error});
        } else if (match == due) {
            ++result.onTime;
        } else if (moverLate || match < due) {
            ++result.moverLate;
        } else {
            ++result.lateBy[match - due];
        }
    }
    return result;
}

// --------------------------------------------------------------- the report

std::string ValidationReport(const ValidationResult& r,
                             const std::vector<std::pair<std::string, std::string>>& timing) {
    const double share = r.lines ? 100.0 * static_cast<double>(r.onTime) / static_cast<double>(r.lines) : 0.0;
    std::string out = "Validation at " + Format("%g", r.periodMs) + " ms: " + Count(r.lines, "line", "lines") +
                      " checked against the pointer's moves\n";
    out += "  at their deadline's move:  " + std::to_string(r.onTime) + Format(" (%.2f %%)", share) + "\n";
    // Lines late by 1, 2, 3-9, 10-99 and 100 or more periods, and the most.
    struct Bucket {
        std::int64_t from, to;
        const char* name;
        std::uint64_t lines = 0;
    };
    Bucket buckets[] = {{1, 1, "1 period"}, {2, 2, "2"}, {3, 9, "3-9"}, {10, 99, "10-99"}, {100, INT64_MAX, "100+"}};
    std::uint64_t late = 0;
    for (const auto& [n, count] : r.lateBy) {
        late += count;
        for (Bucket& b : buckets)
            if (n >= b.from && n <= b.to) b.lines += count;
    }
    std::string periods;
    for (const Bucket& b : buckets)
        if (b.lines) periods += (periods.empty() ? "" : ", ") + std::string(b.name) + ": " + std::to_string(b.lines);
    if (!r.lateBy.empty()) periods += "; at most " + Count(r.lateBy.rbegin()->first, "period", "periods");
    out += "  late (a later move):       " + std::to_string(late) + (periods.empty() ? "" : " (" + periods + ")") + "\n";
    out += "  mover late:                " + std::to_string(r.moverLate) +
           Format(" (after a move confirmed over %g ms late, not the recorder's)", r.periodMs / 4) + "\n";
    out += "  matching no move:          " + std::to_string(r.mismatched) + "\n";
    out += "  largest position error:    " + Format("%.1f px", r.maxErrorPx) + "\n";
    for (const ValidationMismatch& m : r.mismatches)
        out += "  mismatch: line " + std::to_string(m.line) + Format(" (deadline +%.3f ms)", m.deadlineMs) +
               ": recorded (" + std::to_string(m.recorded.x) + ", " + std::to_string(m.recorded.y) +
               "), the move due was (" + std::to_string(m.expected.x) + ", " + std::to_string(m.expected.y) +
               ")" + Format(", %.1f px from the nearest move in force", m.errorPx) + "\n";
    if (r.mismatched > r.mismatches.size())
        out += "  ... and " + std::to_string(r.mismatched - r.mismatches.size()) + " more mismatches\n";
    if (!timing.empty()) {
        out += "  Timing:";
        for (const auto& [name, value] : timing) out += " " + name + " " + value;
        out += "\n";
    }
    if (r.Passed())
        out += "Every line passed.\n";
    else if (r.lines == 0)
        out += "FAILED: no line was recorded.\n";
    else
        out += "FAILED: " + std::to_string(r.mismatched) + " of " + Count(r.lines, "line", "lines") +
               " matched no move.\n";
    return out;
}

}  // namespace qp
