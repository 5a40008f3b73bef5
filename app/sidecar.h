// The JSON sidecar that describes a sample file: when each recording started,
// at what period, which lines it wrote, why it stopped, which ticks were late
// or skipped, and the markers placed while the file was the target.
//
// Sections:
//   1. The document model (one struct per JSON object) and its names
//   2. Helpers: the sidecar's path, UTF-8 repair, UTC time text, line count,
//      atomic file replacement
//   3. Load and save of a document
//   4. SidecarJournal: the object the dialog feeds with recording events
//
// Line numbers are those of the sample file, 1-based, counting lines ended by
// a line feed. Nothing here knows windows or threads; every function is plain
// and may be called from any one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/late_ticks.h"
#include "app/marker_colour.h"
#include "app/version.h"

namespace qp {

// ---- 1. The document model ------------------------------------------------

inline constexpr const char* kSoftwareName = "quillPath1_v1";
// The version written when the caller gives none: the project's version.
inline constexpr const char* kDefaultSoftwareVersion = QP_VERSION;

// Why a recording ended; Recording while it runs, Interrupted when the tool
// ended without saying (found on the next start).
enum class StopReason {
    Recording, RightButton, Closed, Signal, DisplayLost, WriteFailed,
    TargetChanged, Duration, Interrupted, PeriodChanged,
};
// The JSON text of a reason ("right button", "write failed", ...).
const char* StopReasonText(StopReason reason);

// One entry of "Recordings".
struct RecordingEntry {
    std::string startDateTime;      // the first line's deadline, UTC ISO 8601
    int samplingPeriodMs = 1;       // the period in force, >= 1
    int64_t firstLine = 1;
    int64_t lineCount = 0;
    std::string stopReason = "recording";
    std::vector<LateRun> lateRuns;
    std::vector<SkippedTicks> skippedTicks;
    std::array<int, 2> screenSize{};
    std::array<int, 2> clientOrigin{};  // client area's screen position at start
    double SamplingFrequency() const { return 1000.0 / samplingPeriodMs; }
    bool operator==(const RecordingEntry&) const = default;
};

// One entry of "Markers".
struct MarkerEntry {
    std::string dateTime;
    std::string colour;                 // "red", "green", "blue" or "white"
    std::array<int, 2> clientPixel{};
    std::array<double, 2> grid{};       // by the samples' mapping
    bool operator==(const MarkerEntry&) const = default;
};

// The grid mapping of the samples: client rectangle of the grid picture
// (left, top, width, height), the origin's client pixel and the scale.
struct GridBlock {
    std::array<int, 4> clientRect{683, 11, 500, 500};
    std::array<int, 2> origin{933, 261};
    int pixelsPerUnit = 250;
    bool operator==(const GridBlock&) const = default;
};

struct SidecarDocument {
    std::string softwareName = kSoftwareName;
    std::string softwareVersion = kDefaultSoftwareVersion;
    std::string sampleFile;             // the sample file's name, no folder
    GridBlock grid;
    std::vector<RecordingEntry> recordings;
    std::vector<MarkerEntry> markers;
    bool operator==(const SidecarDocument&) const = default;
};

// ---- 2. Helpers -------------------------------------------------------------

// The sidecar's path for a sample file: the extension replaced by ".json"
// ("two.txt" -> "two.json"); ".json" added to a name without one; and added
// to the full name where the replacement would give the target itself
// ("two.json" -> "two.json.json").
std::string SidecarPathFor(const std::string& targetPath);

// The final component of a path ("a/b/two.txt" -> "two.txt").
std::string FileNameOf(const std::string& path);

// Bytes that are not valid UTF-8 replaced by U+FFFD, the rest unchanged.
std::string ToValidUtf8(const std::string& bytes);

// Milliseconds since 1970 UTC as "2026-12-17T09:15:02.125Z", and back
// (nullopt for text of another form).
std::string FormatUtc(int64_t utcMs);
std::optional<int64_t> ParseUtc(const std::string& text);
int64_t UtcMsNow();

// Number of lines of a file (line feeds it holds); 0 for a file that does not
// exist; nullopt when it exists and cannot be read.
std::optional<int64_t> CountLines(const std::string& path);

// Replaces the file at path with content so that a reader, even after a
// crash, finds either the old or the new content whole: a temporary file in
// the same folder, written, synced, renamed over path, then the folder synced.
// On failure returns false, leaves path as it was and sets *error.
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         std::string* error = nullptr);

// ---- 3. Load and save -------------------------------------------------------

// The document as indented UTF-8 JSON.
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

// When the last entry still says "recording" (the tool was killed), sets its
// LineCount from the file's line count and its reason to "interrupted".
// Returns whether it changed anything.
bool RepairStaleRecording(SidecarDocument& doc, int64_t fileLines);

// ---- 4. SidecarJournal ------------------------------------------------------
//
// Keeps the sidecar of the current target up to date from the recorder's
// events. Owned by the interface thread; Save() does the file work, so it is
// called there or on a worker, never on the sampling path. Typical use:
//
//   Open(target)                  target chosen (after the sample file opened)
//   BeginRecording(...); Save()   recording starts
//   UpdateLineCount(n)            every 5 s while recording (caller's timer),
//   UpdateTicks(runs, skips)      and before the end: what the sampler
//   Save()                        counted so far
//   EndRecording(reason, n); Save()
//   AddMarker(...); Save()        a marker placed (any time)
//   Close()                       target released (after a stop)
//
// After any event, TakeReport() gives at most once per target the message to
// show when this target gets no sidecar (foreign file, folder not writable).

enum class JournalStatus {
    Ok,          // the sidecar is kept
    NoTarget,    // no target chosen, or the journal is off
    Foreign,     // a file of the sidecar's name is not ours: left alone
    Unwritable,  // the sidecar could not be written
};

struct RecordingStart {
    int64_t startUtcMs = 0;            // the first line's deadline
    int periodMs = 1;                  // the period in force (0 is taken as 1)
    std::array<int, 2> screenSize{};
    std::array<int, 2> clientOrigin{};
};

class SidecarJournal {
public:
    explicit SidecarJournal(std::string softwareVersion = kDefaultSoftwareVersion);

    // Off: every event does nothing and no file is touched (--no-sidecar).
    void SetEnabled(bool enabled);

    // Makes targetPath the target. existingLines: the lines the sample file
    // holds now (counted from the file when not given). An existing sidecar
    // of ours is read and extended (a stale "recording" entry becomes
    // "interrupted"); a sidecar of ours for a file without lines is started
    // afresh. Markers held since the last Close() go in. Writes the sidecar
    // at once. Opening while recording first ends that recording with
    // "target changed" at the last known line count.
    JournalStatus Open(const std::string& targetPath,
                       std::optional<int64_t> existingLines = std::nullopt);
    // Releases the target; markers placed from now on wait for the next one.
    void Close();

    // Starts an entry; its FirstLine follows every line the target holds.
    void BeginRecording(const RecordingStart& start);
    // Lines the running recording has written so far.
    void UpdateLineCount(int64_t lineCount);
    // The running recording's late runs and skips so far, numbered in lines
    // of the file, as the sampler found them (they replace the entry's).
    void UpdateTicks(const std::vector<LateRun>& lateRuns, const std::vector<SkippedTicks>& skips);
    void EndRecording(StopReason reason, int64_t lineCount);

    void AddMarker(int64_t utcMs, MarkerColour colour, int clientX, int clientY);

    // Writes the sidecar (atomically) when the target has one.
    JournalStatus Save();

    // The message to show once for this target, or nullopt.
    std::optional<std::string> TakeReport();

    JournalStatus Status() const { return m_status; }
    bool Recording() const { return m_recording; }
    // FirstLine of the running (or last) recording of this target.
    int64_t CurrentFirstLine() const;
    const std::string& SidecarPath() const { return m_sidecarPath; }
    const SidecarDocument& Document() const { return m_doc; }

private:
    RecordingEntry* Current();
    void SetProblem(JournalStatus status, std::string message);

    std::string m_version;
    bool m_enabled = true;
    JournalStatus m_status = JournalStatus::NoTarget;
    std::string m_sidecarPath;
    SidecarDocument m_doc;
    int64_t m_linesBefore = 0;   // lines of the target before the next entry
    bool m_recording = false;
    std::vector<MarkerEntry> m_heldMarkers;
    std::optional<std::string> m_report;
    bool m_reported = false;
};

}  // namespace qp
