// The command line: options for scripted recordings, the measures, the
// trajectories, the BIDS export and the replay, read with glibc's getopt_long (part of the C library, so no extra
// dependency; it takes "--opt value" and "--opt=value" and unique prefixes).
//
// ParseCommandLine is a pure function of its arguments: it either gives the
// options, or an outcome to end with at once (the help or the version on
// stdout with exit 0; a one-line message and a usage hint on stderr with
// exit 2). Whether a file can be used is checked later, where it is used.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/analysis/frames.h"
#include "app/common/period.h"

namespace qp {

constexpr int kMaxSnapshotScale = 4;  // --scale 1..4, as the display's scale

struct CommandLineOptions {
    std::optional<int> periodMs;              // --period, 1..2147483647
    std::optional<std::string> output;        // --output, made absolute
    bool record = false;                      // --record
    std::optional<double> durationSeconds;    // --duration, > 0
    long long durationLines = 0;              // round(seconds x 1000 / period), exact; 0 without
    bool sidecar = true;                      // false with --no-sidecar
    bool realtime = true;                     // false with --no-realtime
    std::optional<std::string> measures;      // --measures FILE, made absolute
    std::optional<std::string> trajectories;  // --trajectories FILE, made absolute
    std::optional<int> normalizeSteps;        // --normalize N, 2..100000
    std::optional<Units> units;               // --units grid|window|screen (measures, trajectories, export)
    std::optional<std::string> replay;        // --replay FILE, made absolute
    std::optional<int> recording;             // --recording N, 1-based (replay, export)
    std::optional<double> speed;              // --speed X, > 0
    std::optional<std::string> snapshot;      // --snapshot PNG, made absolute
    std::optional<int> snapshotScale;         // --scale N, 1..4 (the snapshot's)
    std::optional<std::string> exportBids;    // --export-bids FILE, made absolute
    std::optional<std::string> bidsDir;       // --bids-dir DIR, made absolute
    std::optional<std::string> subject;       // --subject LABEL, [a-zA-Z0-9]+
    std::optional<std::string> task;          // --task LABEL
    std::optional<std::string> session;       // --session LABEL
    std::optional<int> firstRun;              // --first-run N, 1..2147483647
    bool force = false;                       // --force
    bool validate = false;                    // --validate (its period and duration default to 1 ms, 10 s)
    std::optional<std::string> control;       // --control PATH, made absolute
    std::optional<std::string> send;          // --send JSON, one line
    bool lsl = false;                         // --lsl: offer the lab streaming layer streams

    // The frame of the analyses' positions: --units, else grid units.
    Units Frame() const { return units.value_or(Units::Grid); }
    // The period in effect: --period, else the edit's default.
    int Period() const { return periodMs.value_or(kDefaultPeriodMs); }
};

// What ends the program before it starts: exit code and the texts to print.
struct CommandLineOutcome {
    int exitCode = 0;
    std::string out;  // for stdout
    std::string err;  // for stderr
};

using CommandLineResult = std::variant<CommandLineOptions, CommandLineOutcome>;

// Reads argv[1..argc-1]; argv itself is left as it is. Relative file names
// are joined to `currentDir` (an absolute folder).
CommandLineResult ParseCommandLine(int argc, const char* const* argv, const std::string& currentDir);
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, const std::string& currentDir);

// The help text (--help) and the version line (--version).
std::string CommandLineHelp();
std::string CommandLineVersion();

}  // namespace qp
