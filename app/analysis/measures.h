// Trajectory measures of the recordings in a sample file, as mouse-tracking
// research reports them per trial (the column names of the mousetrap
// package's per-trial measures), printed as CSV.
//
// Sections:
//   1. One trajectory: its points, their times and its measures
//   2. RunMeasures: the command line's entry point (files are read through
//      sample_reader.h)
//
// Positions are grid units, times milliseconds from the recording's first
// line. A measure that cannot be defined is NaN here and "NA" in the CSV.
#pragma once

#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/frames.h"
#include "app/analysis/sample_reader.h"

namespace qp {

// ---- 1. One trajectory ------------------------------------------------------

// The measures of one recording. Definitions (P_0 first point, P_n last):
// - deviation e_i of a point: its distance to its perpendicular foot on the
//   direct path P_0 -> P_n, negative where the point lies below the foot,
//   positive otherwise; every sign turned when P_n is lower than P_0.
// - d_i: the distance of the foot from P_0, negative where the foot lies below
//   P_0 (above it when P_n is lower than P_0).
// - MAD: the e_i of largest magnitude (first one), MD_above / MD_below: the
//   largest / smallest e_i (first one), each with the time of its point; AD:
//   the mean of all e_i; AUC = -1/2 sum (d_i e_(i+1) - d_(i+1) e_i) around the
//   closed polygon. NaN when P_0 == P_n or there are fewer than 2 points.
// - flips: changes of direction along an axis, steps without movement along
//   it left out; reversals: changes of sign of the coordinate, exact zeros
//   left out.
// - RT: the last point's time; initiation_time: the time of the point where
//   the first step with movement begins (NaN when it never moves);
//   idle_time: the time of all steps without movement; total_dist: the path
//   length; vel_max: the largest step length over its time (units per ms),
//   vel_max_time: the time of the point where that step begins (first one).
inline constexpr double kNA = std::numeric_limits<double>::quiet_NaN();

struct TrajectoryMeasures {
    double xpos_max = kNA, xpos_min = kNA, ypos_max = kNA, ypos_min = kNA;
    double MAD = kNA, MAD_time = kNA, MD_above = kNA, MD_above_time = kNA;
    double MD_below = kNA, MD_below_time = kNA, AD = kNA, AUC = kNA;
    double xpos_flips = kNA, ypos_flips = kNA, xpos_reversals = kNA, ypos_reversals = kNA;
    double RT = kNA, initiation_time = kNA, idle_time = kNA;
    double total_dist = kNA, vel_max = kNA, vel_max_time = kNA;
};

// Deviations smaller than this are rounding noise of the file's six decimals
// and count as 0, so a straight path gives exactly 0.
inline constexpr double kDeviationNoise = 1e-9;

// points and timesMs have the same length; times increase.
TrajectoryMeasures MeasureTrajectory(std::span<const SamplePoint> points,
                                     std::span<const double> timesMs);

// The measures of a recording with positions in a frame (frames.h): in
// window and screen pixels, positions are the frame's (y downward), while
// deviations, areas and flips are taken with y turned upward, so their signs
// are those of grid units; reversals are counted on the grid's axes, as in
// grid units. Without a window move, lengths are the grid's x 250 x Scale and
// AUC the grid's x (250 x Scale)^2.
TrajectoryMeasures MeasureInFrame(const SampleRecording& recording, const FrameMapping& frame);

// ---- 2. Entry point ---------------------------------------------------------

// The CSV columns, in order: Recording, Label, FirstLine, Lines, then the
// measures. A label is quoted as CSV requires (RFC 4180); empty when none.
// In window and screen units the names of measures in pixels say so:
// "_px" (positions and lengths), "_px2" (AUC), "_px_per_ms" (vel_max).
const std::vector<std::string>& MeasureColumns(Units units = Units::Grid);

// Appends a number as the CSV prints it: up to 10 significant digits, '.'
// as the decimal point whatever the locale, no negative zero, "NA" for NaN.
void AppendCsvNumber(std::string& out, double v);
// Appends text as one CSV field: in double quotes (a quote doubled) when it
// holds a comma, a quote, a CR or a LF; as it is otherwise.
void AppendCsvField(std::string& out, std::string_view text);

// Reads the sample file and its sidecar and writes the CSV (a header and one
// row per recording) to out. Without a sidecar of ours the whole file is one
// recording at periodMs. Returns the exit code: 0 done; 1 a file error (the
// file missing or unreadable, a malformed line, a sidecar that disagrees
// with the file), with a message on err; 2 no sidecar and no period, or a
// period below 1. With a sidecar, periodMs is not used. In screen units a
// recording without a sidecar entry, or whose entry lacks ClientOrigin, is
// an error (1, nothing on out).
int RunMeasures(const std::string& file, std::optional<int> periodMs, std::ostream& out,
                std::ostream& err, Units units = Units::Grid);

}  // namespace qp
