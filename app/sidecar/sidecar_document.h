// The JSON sidecar that describes a sample file: its document (when each
// recording started, at what period, which lines it wrote, why it stopped,
// which ticks were late or skipped, its label, the markers placed and the
// events noted while the file was the target), the JSON form, and loading with the test of whose file it is.
// The journal that keeps it in step with recordings is sidecar_journal.h.
//
// Sections:
//   1. The document model (one struct per JSON object) and its names
//   2. Names: the sidecar's path, UTF-8 repair
//   3. Load and save of a document
//
// Line numbers are those of the sample file, 1-based, counting lines ended by
// a line feed. Nothing here knows windows or threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/buttons.h"
#include "app/common/grid_units.h"
#include "app/common/late_ticks.h"
#include "app/common/window_move.h"
#include "app/common/version.h"

namespace qp {

// ---- 1. The document model ------------------------------------------------

inline constexpr const char* kSoftwareName = QP_PROGRAM_NAME;
// The version written when the caller gives none: the project's version.
inline constexpr const char* kDefaultSoftwareVersion = QP_VERSION;

// Why a recording ended; Recording while it runs, Interrupted when the tool
// ended without saying (found on the next start).
enum class StopReason {
    Recording, RightButton, Closed, Signal, DisplayLost, WriteFailed,
    TargetChanged, Duration, Interrupted, PeriodChanged, Command,
};
// The JSON text of a reason ("right button", "write failed", ...).
const char* StopReasonText(StopReason reason);

// "Timing" of a recording entry: how its sampling went, measured by the tool
// itself over every line and reading (app/recording/timing_stats.h defines
// the figures; docs/sidecar.md gives them to readers).
struct TimingEntry {
    double readingsPerSecond = 0;    // distinct readings over the deadlines' span
    double onTimeShare = 0;          // 0..1: lines read under half a period late
    double lateMsP50 = 0, lateMsP99 = 0, lateMsMax = 0;  // lines' lateness, bin edges
    double queryMsP99 = 0;           // the pointer query's round trip
    int64_t readings = 0;            // distinct pointer readings
    int64_t lateRuns = 0, lateLines = 0;      // all of them, listed or not
    int64_t skips = 0, skippedTicks = 0;      // all of them, listed or not
    int64_t buttonChanges = 0;                // all of them, listed or not (written with ButtonsAtStart)
    bool operator==(const TimingEntry&) const = default;
};

// "Scheduling" of a recording entry: what the sampling thread ran at.
struct SchedulingEntry {
    std::string mode = "normal";     // "realtime" or "normal"
    std::string policy;              // realtime: "SCHED_FIFO" or "SCHED_RR"
    int priority = 0;                // realtime
    std::string via;                 // realtime: "direct" or "RealtimeKit"
    std::string reason;              // normal: why (the request failed, or was not made)
    bool operator==(const SchedulingEntry&) const = default;
};

// "Lsl" of a recording entry made while the tool published its lab
// streaming layer streams: the trajectory stream's source_id, the first
// line's deadline on the LSL clock (seconds), and the samples inlets lost
// because they did not keep up during the recording.
struct LslEntry {
    std::string sourceId;
    double firstDeadlineLslTime = 0;
    int64_t droppedSamples = 0;
    bool operator==(const LslEntry&) const = default;
};

// One entry of "Recordings".
struct RecordingEntry {
    std::string startDateTime;      // the first line's deadline, UTC ISO 8601
    int samplingPeriodMs = 1;       // the period in force, >= 1
    int64_t firstLine = 1;
    int64_t lineCount = 0;
    std::string stopReason = "recording";
    std::vector<LateRun> lateRuns;
    std::vector<SkippedTicks> skippedTicks;
    std::array<int, 2> screenSize{};    // device pixels
    std::array<int, 2> clientOrigin{};  // client area's screen position at start, device pixels
    std::optional<TimingEntry> timing;
    std::optional<SchedulingEntry> scheduling;
    // Set when a list stopped at the sampler's cap: how many it holds
    // (Timing counts them all); unset, the list is complete.
    std::optional<int64_t> lateRunsListed, skipsListed, buttonsListed;
    // The buttons held at the first reading (app/common/buttons.h), and the
    // changes seen from the second reading on, each at the first line
    // written from the reading that saw it. Unset: not recorded (a sidecar
    // of an older version, or no reading yet); the list is then empty.
    std::optional<unsigned> buttonsAtStart;
    std::vector<ButtonChange> buttons;
    // Every move of the client area during the recording, at the first line
    // mapped with its new place; none listed: it did not move (or the entry
    // is of an older version, which did not say).
    std::vector<WindowMove> windowMoves;
    std::optional<int64_t> windowMovesListed;  // set when the list stopped at the cap
    int scale = 1;  // device pixels per logical pixel (1 when not written)
    std::optional<std::string> label;   // the name its start gave it, or none (null)
    std::optional<LslEntry> lsl;        // with --lsl only
    bool clientOriginKnown = true;      // false for an entry read without ClientOrigin
    double SamplingFrequency() const { return 1000.0 / samplingPeriodMs; }
    bool operator==(const RecordingEntry&) const = default;
};

// One entry of "Markers".
struct MarkerEntry {
    std::string dateTime;
    std::string colour;                 // "red", "green", "blue" or "white"
    std::array<int, 2> clientPixel{};   // logical, rounded down
    std::array<double, 2> grid{};       // by the samples' mapping of its device pixel
    bool operator==(const MarkerEntry&) const = default;
};

// One entry of "Events": a moment a client of the control channel marked,
// with the recording running then and the file line of the first deadline
// at or after it (both null outside a recording).
struct EventEntry {
    std::string dateTime;
    std::optional<int> recording;       // 1-based index in Recordings
    std::optional<int64_t> line;
    std::optional<std::string> label;
    bool operator==(const EventEntry&) const = default;
};

// The grid mapping of the samples: client rectangle of the grid picture
// (left, top, width, height), the origin's client pixel and the scale.
struct GridBlock {
    std::array<int, 4> clientRect = kGridPictureRect;
    std::array<int, 2> origin{kGridOriginX, kGridOriginY};
    int pixelsPerUnit = kGridPixelsPerUnit;
    bool operator==(const GridBlock&) const = default;
};

struct SidecarDocument {
    std::string softwareName = kSoftwareName;
    std::string softwareVersion = kDefaultSoftwareVersion;
    std::string sampleFile;             // the sample file's name, no folder
    GridBlock grid;
    std::vector<RecordingEntry> recordings;
    std::vector<MarkerEntry> markers;
    std::vector<EventEntry> events;
    bool operator==(const SidecarDocument&) const = default;
};

// ---- 2. Names -----------------------------------------------------------------

// The sidecar's path for a sample file: the extension replaced by ".json"
// ("two.txt" -> "two.json"); ".json" added to a name without one; and added
// to the full name where the replacement would give the target itself
// ("two.json" -> "two.json.json").
std::string SidecarPathFor(const std::string& targetPath);

// The final component of a path ("a/b/two.txt" -> "two.txt").
std::string FileNameOf(const std::string& path);

// Bytes that are not valid UTF-8 replaced by U+FFFD, the rest unchanged.
std::string ToValidUtf8(const std::string& bytes);

// ---- 3. Load and save -------------------------------------------------------

// The document as indented UTF-8 JSON, each late run, skip, button change
// and window move on one line
// (written straight from the model: a long recording lists many).
std::string SidecarToJson(const SidecarDocument& doc);

enum class SidecarState {
    Missing,     // no file of that name
    Ours,        // our sidecar for this sample file; doc holds it
    Foreign,     // not JSON, or another tool's, or ours for another sample file
    Malformed,   // names us and the sample file, but a field has a wrong shape
    Unreadable,  // exists and cannot be read
    TooLarge,    // larger than kMaxSidecarBytes: not read at all
};
struct LoadedSidecar {
    SidecarState state = SidecarState::Missing;
    SidecarDocument doc;
    std::string detail;  // what was wrong, for a message
};
// Reads the sidecar at sidecarPath and tells whether it is ours for the
// sample file named sampleFileName (a name without folder). Strict and in
// bounded memory (sidecar_parse.cpp): a known member of the wrong kind,
// sign or range makes it Malformed, and so does a sidecar of ours that does
// not parse (our name in its first 4 KiB).
LoadedSidecar LoadSidecar(const std::string& sidecarPath,
                          const std::string& sampleFileName);

// A member the reader knows: its path from the document's root, with "."
// between an object and its members and "[]" for the objects of an array
// ("Grid.Origin", "Recordings[].Timing.LateMsP99"), and whether the object
// it stands in requires it. The reader's own rules, listed so that the
// documented schema (docs/sidecar.schema.json) can be held to them.
struct SidecarMember {
    std::string path;
    bool required = false;
};
std::vector<SidecarMember> SidecarMembers();

// When the last entry still says "recording" (the tool was killed), sets its
// LineCount from the file's line count and its reason to "interrupted".
// Returns whether it changed anything.
bool RepairStaleRecording(SidecarDocument& doc, int64_t fileLines);

}  // namespace qp
