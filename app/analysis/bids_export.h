// The recordings of a sample file as a Motion-BIDS dataset (the "motion"
// datatype of BIDS 1.9): one run per recording, for archives and shared
// datasets.
//
// Sections:
//   1. Labels
//   2. Events of a run: markers and the control channel's events
//   3. RunBidsExport: the command line's entry point
//
// What a run holds (under DIR/sub-L[/ses-S]/motion/, every name starting
// sub-L[_ses-S]_task-T_tracksys-cursor_run-N):
//   _motion.tsv    no header; x, y (six decimals, as the sample file; in
//                  window or screen units pixels of that frame, frames.h), the
//                  row's time in seconds from the run's first deadline and
//                  the buttons held (a mask; n/a where the sidecar does not say)
//   _channels.tsv  the four columns described: cursor_x, cursor_y, latency, buttons
//   _motion.json   the motion fields: frequencies, duration, channel counts
//   _events.tsv    markers, events and button changes of the run, when it has any, with an
//   _events.json   describing its columns
// Beside them sub-L[/ses-S]/sub-L[_ses-S]_scans.tsv gets a row per run (its
// acq_time the run's first deadline, UTC), participants.tsv the subject, and
// a dataset without them gets dataset_description.json and a README.
//
// Everything is read and checked, and every file made in memory, before the
// first write, so a refused input or an existing run leaves DIR as it was.
// Each file is written to a temporary name and renamed; the files of a run
// are renamed only once all of them were written, so a disk that fills
// leaves whole runs and whole files only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/frames.h"

namespace qp {

// ---- 1. Labels ----------------------------------------------------------------

// A subject, session or task label: [a-zA-Z0-9]+.
bool IsBidsLabel(std::string_view text);

// ---- 2. Events of a run ----------------------------------------------------------

// One row of a run's events file.
struct BidsEvent {
    double onsetS = 0.0;     // from the run's first deadline; negative before it
    std::string trialType;   // "marker", "event", "button press" or "button release"
    std::string value;       // the marker's colour, the event's label, the button's name
};

// A moment noted in the sidecar: a marker (its colour) or an event of the
// control channel (its label, and the recording it belongs to).
struct BidsNote {
    int64_t utcMs = 0;
    std::string trialType;            // "marker" or "event"
    std::string value;
    std::optional<int> recording;     // an event's recording number
};

// The events of recording `number`, which ran from startUtcMs to endUtcMs
// (its last line's deadline plus a period), the previous recording having
// ended at previousEndUtcMs (none for the first): the markers placed since
// the previous recording ended and during this one, and the events the
// sidecar gives to this recording; in order of onset.
std::vector<BidsEvent> RunEvents(std::span<const BidsNote> notes, int number, int64_t startUtcMs,
                                 int64_t endUtcMs, std::optional<int64_t> previousEndUtcMs);

// The events file: header "onset duration trial_type value", one row per
// event, duration 0; tabs and line ends in a value become spaces, an empty
// value is "n/a".
std::string BidsEventsTsv(std::span<const BidsEvent> events);

// ---- 3. Entry point ------------------------------------------------------------------

struct BidsExportOptions {
    std::string file;                    // the sample file (its sidecar beside it)
    std::optional<int> periodMs;         // the period of a file without sidecar
    std::string dir;                     // the dataset's folder, made when missing
    std::string subject;                 // labels, checked by IsBidsLabel
    std::string task;
    std::optional<std::string> session;
    std::optional<int> recording;        // only this recording (1-based), else all
    std::optional<int> firstRun;         // else the next number free for subject, session, task
    bool force = false;                  // replace runs of the same names
    Units units = Units::Grid;           // the frame of cursor_x and cursor_y
};

// Exports and prints the run files written, one a line, relative to DIR.
// Returns the exit code: 0 done; 1 the file unreadable or malformed, a
// sidecar that disagrees with it, an existing run without force, a dataset
// file that cannot be read or written, or no recording with lines; 2 no
// sidecar and no period, or a recording number beyond the file's; 1 too for
// a recording to export in screen units without its sidecar's ClientOrigin. Messages
// go to err; a recording without lines is left out with a line on err.
int RunBidsExport(const BidsExportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qp
