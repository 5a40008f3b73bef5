// The validation's yardstick (--validate): the known path the pointer is
// moved along, the check of every recorded line against the moves, and the
// report. Plain functions of their inputs; the run that moves the pointer
// and records is in validation_run.h.
//
// The moves: move 0 is in force before the recording starts; move k (k >= 1)
// is due half a period before the k-th deadline after the first, so each
// deadline falls in the middle of one move's time. A move is sent, then
// confirmed by a round trip to the display server: it took effect at some
// moment between the two.
//
// A line passes when its position matches, to the pixel, a move that may
// have been in force at some moment from its deadline to its reading:
//   in force at t   sent at or before t, and the next move not yet
//                   confirmed at t
//   its reading     taken after the moment the line says (readMs), before
//                   the next reading was begun (or the recording ended)
// A passing line is one of:
//   on time     it shows the move due at its deadline
//   mover late  that move was itself confirmed more than a quarter period
//               after it was due: the mover's delay, not the recorder's
//   late by n   it shows the move due n periods after its deadline
// A line that matches no such move is a mismatch; the report names them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/types.h"

namespace qp {

// Move k of the path, in client pixels: a boustrophedon over the grid
// picture, 3 pixels a step, 160 steps a row and 160 rows, then again. Every
// move differs from the one before, and no position comes back within
// 25,600 moves, far more than any reading can lag behind (after 1 s the
// sampler skips).
POINT ValidationPathPoint(std::int64_t k);

// The client origin (screen pixels) that puts the grid's centre at the
// screen's centre.
POINT ValidationClientOrigin(SIZE screen);

// A recorded value (grid units, as written) back in screen pixels, for the
// client origin it was recorded with.
POINT ScreenPixelOf(double gridX, double gridY, POINT clientOrigin);

struct ValidationMove {
    POINT screen{};           // where the pointer was sent
    double dueMs = 0;         // when it was due
    double sentMs = 0;        // when it was sent
    double confirmedMs = 0;   // when the round trip after it came back
};

struct ValidationLine {
    std::int64_t line = 0;    // in the file
    std::int64_t tick = 0;    // deadlines since the recording's first (skips counted)
    POINT screen{};           // the recorded position
    double deadlineMs = 0;
    double readMs = 0;        // the reading behind it, as the sampler handed it over
};

struct ValidationMismatch {
    std::int64_t line = 0;
    double deadlineMs = 0;    // from the first deadline
    POINT recorded{};
    POINT expected{};         // the move due at its deadline
    double errorPx = 0;       // to the nearest move that may have been in force
};

struct ValidationResult {
    double periodMs = 1;
    std::uint64_t lines = 0;
    std::uint64_t onTime = 0;
    std::uint64_t moverLate = 0;
    std::map<std::int64_t, std::uint64_t> lateBy;  // periods -> lines
    std::uint64_t mismatched = 0;
    std::vector<ValidationMismatch> mismatches;    // the first kNamedMismatches
    double maxErrorPx = 0;
    bool Passed() const { return lines > 0 && mismatched == 0; }
};

inline constexpr size_t kNamedMismatches = 10;

// Checks `lines` (in file order) against `moves` (moves[k] is move k);
// endMs is when the recording ended (the last readings were taken before).
ValidationResult CheckValidation(std::span<const ValidationMove> moves, std::span<const ValidationLine> lines,
                                 double periodMs, double endMs);

// The report: the counts, the largest error, the mismatches named, then
// `timing` (the recording's timing figures, name and value, as its sidecar
// gives them; none when it gives none), and the verdict.
std::string ValidationReport(const ValidationResult& result,
                             const std::vector<std::pair<std::string, std::string>>& timing);

}  // namespace qp
