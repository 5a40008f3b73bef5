// Reading a sample file with its sidecar: the recordings it holds, each with
// its lines, points and their times, and the markers the sidecar lists. The
// measures, the replay and the exports read files through here.
//
// Sections:
//   1. What a file holds, and why it could not be read
//   2. Reading a file: whole, or one recording at a time
//   3. The parts: the recordings a sidecar describes, and line times
//
// Without a sidecar of this tool the whole file is one recording at a period
// the caller gives. With one, its entries say where each recording lies and
// at what period; lines before the first entry are not read, and the lines
// after an entry that says "recording" or "interrupted" belong to it, up to
// the next entry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/common/grid_units.h"
#include "app/sidecar/sidecar_document.h"

namespace qp {

// ---- 1. What a file holds ----------------------------------------------------

// One recording of a file.
struct SampleRecording {
    int number = 1;                  // its place among the file's recordings, from 1
    int64_t firstLine = 1;           // its first line in the file, 1-based
    int periodMs = 1;
    std::vector<SkippedTicks> skips;  // as the sidecar lists them
    std::vector<SamplePoint> points;  // one per line, in file order
    std::vector<double> timesMs;      // each line's time (see LineTimes)
    // The sidecar's entry (start time, stop reason, late runs, screen); none
    // for a file without a sidecar. Its LineCount is what the sidecar says:
    // fewer than Lines() for an entry that still said "recording" or
    // "interrupted".
    std::optional<RecordingEntry> entry;

    int64_t Lines() const { return static_cast<int64_t>(points.size()); }
};

struct SampleFileContents {
    std::vector<SampleRecording> recordings;  // in file order
    std::vector<MarkerEntry> markers;         // the sidecar's, in order
};

// Why a file could not be read: the exit code (1 a file error, 2 no sidecar
// and no usable period) and one line for stderr, without the program's name.
struct FileReadError {
    int exitCode = 1;
    std::string message;
};

// ---- 2. Reading a file ---------------------------------------------------------

// Reads the sample file and its sidecar. periodMs is the period of a file
// without a sidecar of ours; with one it is not used. Errors: the file
// missing or unreadable, a malformed line (with its number), a sidecar that
// disagrees with the file or cannot be read (exit code 1); no sidecar and no
// period, or a period below 1 (exit code 2).
std::variant<SampleFileContents, FileReadError> ReadSampleFile(const std::string& file,
                                                               std::optional<int> periodMs);

// The same, handing each recording to `each` as soon as it is read, in file
// order, so that a large file is never held whole: the recording is valid
// during the call only. Gives the markers, or the error (no recording is
// handed over after it).
using EachRecording = std::function<void(const SampleRecording&)>;
std::variant<std::vector<MarkerEntry>, FileReadError> ForEachRecording(const std::string& file,
                                                                       std::optional<int> periodMs,
                                                                       const EachRecording& each);

// ---- 3. The parts --------------------------------------------------------------

// Where a recording lies: lines firstLine .. firstLine + lines - 1.
struct RecordingSpan {
    int64_t firstLine = 1;
    int64_t lines = 0;
    int periodMs = 1;
    std::vector<SkippedTicks> skips;
};

// The time of each line of a recording: its place times the period, later by
// the ticks skipped before it; the first line at 0.
std::vector<double> LineTimes(const RecordingSpan& span);

// The buttons held at each line of a recording (app/common/buttons.h): its
// entry's state at the start, changed at the lines its list gives. 0 at
// every line for a recording whose entry does not say (none, or an older
// version's); past a capped list, the state after its last listed change.
std::vector<unsigned> LineButtons(const SampleRecording& recording);

// The recordings a sidecar describes in a file of fileLines lines, one per
// entry. An error text when entries overlap or count more lines than the file
// holds.
std::variant<std::vector<RecordingSpan>, std::string> RecordingsFromSidecar(const SidecarDocument& doc,
                                                                             int64_t fileLines);

}  // namespace qp
