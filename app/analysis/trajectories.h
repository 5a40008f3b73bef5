// The trajectories of a sample file as CSV for the mousetrap R package: every
// line of every recording in its "long" format (mt_import_long), or each
// recording time-normalised as its mt_time_normalize does it.
//
// Sections:
//   1. Time normalisation: R's approx(times, v, n = N) for x and y
//   2. RunTrajectories: the command line's entry point
//
// The recordings are read through the sample reader (sample_reader.h), as
// the measures read them, so lines, periods, skipped ticks and errors are
// exactly those of --measures; a recording's number (mt_id) is the one
// --measures prints.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/measures.h"

namespace qp {

// ---- 1. Time normalisation --------------------------------------------------

// The number of steps --normalize takes (mousetrap's own default is 101).
inline constexpr int kMinNormalizeSteps = 2;
inline constexpr int kMaxNormalizeSteps = 100000;

struct NormalizedPoint {
    double timeMs = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// `steps` points at equally spaced times from the first to the last time,
// each coordinate interpolated linearly between the two points around it,
// with the arithmetic of R's approx(times, v, n = steps), which
// mt_time_normalize applies to the timestamps themselves and to each
// coordinate:
//   t_0 = first time, t_(N-1) = last time, t_k = first + k * (last - first) / (N - 1);
//   at a point's own time its value; between points i and i + 1
//   v_i + (v_(i+1) - v_i) * ((t - t_i) / (t_(i+1) - t_i)).
// Points are taken in order of time, points of equal time as their mean (as
// approx does). Empty when fewer than two distinct times remain or steps < 2.
std::vector<NormalizedPoint> TimeNormalize(std::span<const SamplePoint> points,
                                           std::span<const double> timesMs, int steps);

// ---- 2. Entry point -------------------------------------------------------------

// Reads the sample file and its sidecar and writes the CSV to out:
//   without normalizeSteps: file,mt_id,timestamps,xpos,ypos,buttons, one row
//     per line, timestamps in ms from the recording's first tick, skipped
//     ticks counted, buttons the mask held at the line (LineButtons);
//   with it: file,mt_id,steps,timestamps,xpos,ypos,buttons, normalizeSteps
//     rows per recording, buttons those of the last line at or before the
//     row's time; a recording of fewer than two lines is left out with one
//     line on err naming it.
// `file` is the sample file's name without its folder. Returns the exit code
// of the measures (0, or 1 / 2 with a message on err and nothing on out).
// In window and screen units xpos and ypos are pixels of that frame
// (frames.h: whole numbers for the pixels that wrote the lines, six decimals
// otherwise; normalised rows are interpolated in the frame), and the
// header's position columns say so (xpos_px, ypos_px); a recording the frame
// cannot take is an error (1, nothing on out).
int RunTrajectories(const std::string& file, std::optional<int> periodMs,
                    std::optional<int> normalizeSteps, std::ostream& out, std::ostream& err,
                    Units units = Units::Grid);

}  // namespace qp
