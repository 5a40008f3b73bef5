// The sidecar's journal: keeps the sidecar of the current target in step with
// the recordings made into it, the markers placed and the events noted, and
// saves it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/late_ticks.h"
#include "app/common/marker_colour.h"
#include "app/sidecar/sidecar_document.h"

namespace qp {

// The most markers and the most events one sample file's sidecar takes: with
// labels of at most kMaxLabelBytes each, the sidecar stays well inside what
// its reader accepts (kMaxSidecarBytes).
inline constexpr size_t kMaxMarkers = 20000;
inline constexpr size_t kMaxEvents = 20000;
// The longest label of a recording or an event, in bytes of UTF-8.
inline constexpr size_t kMaxLabelBytes = 1000;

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
//   AddEvent(...); Save()         an event noted (any time)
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
    int scale = 1;                     // device pixels per logical pixel
    std::optional<std::string> label;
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
    // "target changed" at the last known line count. halfLineEnded: the
    // last of existingLines is a half line the writer has just ended; a stale
    // entry is repaired without it, so it lies outside every recording.
    JournalStatus Open(const std::string& targetPath,
                       std::optional<int64_t> existingLines = std::nullopt, bool halfLineEnded = false);
    // Releases the target; markers placed from now on wait for the next one.
    void Close();

    // Starts an entry; its FirstLine follows every line the target holds.
    void BeginRecording(const RecordingStart& start);
    // Lines the running recording has written so far.
    void UpdateLineCount(int64_t lineCount);
    // The running recording's late runs and skips so far, numbered in lines
    // of the file, as the sampler found them: the entry's lists from index
    // lateFrom (skipFrom) on are replaced by them (lists only grow, so a
    // save hands over their tails; the last one handed over may have grown).
    void UpdateTicks(const std::vector<LateRun>& lateRuns, const std::vector<SkippedTicks>& skips,
                     size_t lateFrom = 0, size_t skipFrom = 0);
    // The running recording's timing figures so far; where they count more
    // late runs or skips than the lists hold, the entry says how many are
    // listed.
    void UpdateTiming(const TimingEntry& timing);
    // The running recording's buttons at its start and its listed changes
    // so far; those from index `from` on are replaced by `changes`.
    void UpdateButtons(unsigned atStart, const std::vector<ButtonChange>& changes, size_t from = 0);
    // The running recording's window moves so far: those from index `from`
    // on are replaced by `moves`; `total` counts them all, listed or not.
    void UpdateWindowMoves(const std::vector<WindowMove>& moves, size_t from, uint64_t total);
    // What the running recording's sampling thread got.
    void UpdateScheduling(const SchedulingEntry& scheduling);
    // The running recording's lab streaming layer stream.
    void UpdateLsl(const LslEntry& lsl);
    // The running recording's listed late runs and skips (0 when none runs).
    size_t ListedLateRuns() const;
    size_t ListedSkips() const;
    size_t ListedButtons() const;
    size_t ListedWindowMoves() const;
    void EndRecording(StopReason reason, int64_t lineCount);

    // A marker at a device pixel of the client area at `scale`: its
    // ClientPixel is the logical pixel holding it, its Grid the samples'
    // mapping of the device pixel.
    // False, and nothing kept, when the sidecar (or what is held for the
    // next target) has kMaxMarkers already.
    bool AddMarker(int64_t utcMs, MarkerColour colour, int clientX, int clientY, int scale = 1);
    // Kept like markers: held for the next target while there is none.
    // False, and nothing kept, at kMaxEvents.
    bool AddEvent(EventEntry event);

    // Writes the sidecar (atomically) when the target has one.
    JournalStatus Save();

    // The message to show once for this target, or nullopt.
    std::optional<std::string> TakeReport();

    JournalStatus Status() const { return m_status; }
    // Why this target has no sidecar kept (the message TakeReport gives
    // once), for as long as that lasts; nullopt while it is kept.
    const std::optional<std::string>& Problem() const { return m_problem; }
    bool Recording() const { return m_recording; }
    // FirstLine of the running (or last) recording of this target.
    int64_t CurrentFirstLine() const;
    const std::string& SidecarPath() const { return m_sidecarPath; }
    const SidecarDocument& Document() const { return m_doc; }

private:
    RecordingEntry* Current();
    const RecordingEntry* Running() const;
    static void MarkCapped(RecordingEntry& r);
    void SetProblem(JournalStatus status, std::string message);

    std::string m_version;
    bool m_enabled = true;
    JournalStatus m_status = JournalStatus::NoTarget;
    std::string m_sidecarPath;
    SidecarDocument m_doc;
    int64_t m_linesBefore = 0;   // lines of the target before the next entry
    bool m_recording = false;
    std::vector<MarkerEntry> m_heldMarkers;
    std::vector<EventEntry> m_heldEvents;
    std::optional<std::string> m_report;
    bool m_reported = false;
    std::optional<std::string> m_problem;
};

}  // namespace qp
