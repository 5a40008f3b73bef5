// The recorder: the recording below the window. It owns the sample file's
// writer, the sampler and the sidecar's journal, and it alone holds the
// recording state. The main dialog, the command line and other drivers all
// record through it; nothing here knows windows, so it runs and is tested
// with any sampling source (the headless one on a virtual clock included).
//
// States:
//   NoTarget     no sample file open
//   TargetReady  the target open for appending, nothing sampled
//   Recording    the sampler writes one line per period into the target
//
//   call or event                      from          to
//   ChooseTarget, the file opens       any           TargetReady, or Recording
//                                                    goes on into the new file
//                                                    (the old entry: "target changed")
//   ChooseTarget, the file is refused  any           NoTarget
//   Start                              TargetReady   Recording
//   Stop(why, KeepTarget)              Recording     TargetReady
//   Stop(why, ReleaseTarget)           any           NoTarget
//   ApplyPeriod                        Recording     Recording, a new entry
//                                                    (the old one: "period changed")
//   the line limit reached             Recording     NoTarget, or TargetReady
//                                                    as the start asked ("duration")
//   a write failed, disk full          Recording     TargetReady  ("write failed")
//   a write failed, anything else      Recording     NoTarget     ("write failed")
//   the display lost                   Recording     TargetReady  ("display lost")
//
// A recording starts in StartRecording and ends in EndRecording
// (recorder.cpp); every path above goes through those two.
//
// Threads: the recorder is driven from one thread (the interface's). The
// sampler writes on a thread of its own while recording; what it finds by
// itself (a line limit reached, a failed write, a lost display) is taken up
// by the next call into the recorder, at the latest by Poll, which the
// driver calls at its own pace (the dialog: with each hand-over to the chart).
//
// Listeners hear of what happened after the state has settled, at the end of
// the call that caused it: a sidecar's note, a recording that ended by
// itself, a period applied. A listener may call the recorder again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/marker_colour.h"
#include "app/common/period.h"
#include "app/recording/line_stream.h"
#include "app/recording/sampler.h"
#include "app/sidecar/sidecar_journal.h"
#include "platform/backend/sampling_source.h"
#include "platform/base/types.h"
#include "platform/file/sample_writer.h"

namespace qp {

enum class RecorderState { NoTarget, TargetReady, Recording };

// What a stop does with the target afterwards.
enum class AfterStop { KeepTarget, ReleaseTarget };

// Where the followed window is, as the sampler maps the pointer with it and
// the sidecar records it at each start (device pixels of the screen).
struct WindowPlace {
    POINT clientOrigin{};  // the client area's top-left
    POINT windowOrigin{};  // the top-left of the window that holds it
    SIZE screen{};         // the screen's size
    int scale = 1;         // device pixels per logical pixel
};

// How a recording starts.
struct StartOptions {
    std::uint64_t lineLimit = 0;  // ends by itself ("duration") after this many lines; 0: never
    // What that end does with the target: a recording of fixed length from
    // the command line is done with it; a script's trial keeps it.
    AfterStop afterLimit = AfterStop::ReleaseTarget;
    std::optional<std::string> label;  // the caller's name for it, in its record and sidecar entry
};

enum class StartResult { Started, NoTarget, AlreadyRecording, NoSource };

// What ChooseTarget does with the target it has when the new one is refused.
enum class OnRefusal {
    NoTarget,    // the old target is closed in any case (the save dialog's way)
    KeepTarget,  // the new file is checked first; refused, the old one stays
};

// The outcome of ChooseTarget.
struct TargetChoice {
    SampleWriter::Error oldClose;  // closing the previous target failed
    SampleWriter::Error open;      // the new one was refused
    bool kept = false;             // the target chosen before is still the target
    // The new one's last line had no line end: one was added, so the first
    // new line starts on a line of its own (the half line stays, outside
    // every recording).
    bool endedHalfLine = false;
};

// The record of a recording, running or ended.
struct RecordingRecord {
    int number = 0;          // 1 for the recorder's first; each sidecar entry is one
    // Its index (from 1) among the recordings of its target's sidecar, as
    // --measures numbers them; without a sidecar, among the recordings
    // into this target since it was chosen.
    int entry = 0;
    std::string target;      // the sample file's path
    std::optional<std::string> label;
    StopReason reason = StopReason::Recording;
    SamplingRecord sampling;  // period, start, first line, lines, late runs, skips, timing
    backend::Scheduling scheduling;  // what the sampling thread obtained
};

// A recording that ended by itself, and why.
struct RecordingEnd {
    StopReason reason = StopReason::Duration;  // Duration, WriteFailed or DisplayLost
    // WriteFailed: the write's error. Duration: the target's close, when it failed.
    SampleWriter::Error error;
    std::int64_t fileLines = 0;  // whole lines the file holds now
    int recording = 0;           // its number
};

// An event noted while the recorder runs: when, and where in the file.
struct EventNote {
    double utcMs = 0;                  // the moment it was noted
    std::optional<int> entry;          // the recording running then (its entry)
    std::optional<std::int64_t> line;  // the file line of its first deadline at or after the moment
};

struct RecorderStatus {
    RecorderState state = RecorderState::NoTarget;
    std::string target;          // the target's path; empty without one
    int periodMs = kDefaultPeriodMs;  // the period in force
    std::int64_t fileLines = 0;  // whole lines the target holds; 0 without one
    int recording = 0;           // the running or last recording's number; 0 before the first
};

class RecorderListener {
public:
    virtual ~RecorderListener() = default;
    // A message for the user that ends nothing (the sidecar cannot be kept).
    virtual void OnRecorderNote(const std::string& text) {}
    // A recording ended by itself; the recorder's state says what is left.
    virtual void OnRecordingEnded(const RecordingEnd& end) {}
    // A period took effect (its phase too: deadlines at now + whole periods).
    virtual void OnPeriodApplied(int periodMs) {}
    // A recording ended, whatever ended it (when it ended by itself, just
    // before OnRecordingEnded); `record` is its whole record.
    virtual void OnRecordingStopped(const RecordingRecord& record) {}
    // ChooseTarget ran: `opened` the file at `path` is the target now, or
    // else it was refused and there is no target.
    virtual void OnTargetChosen(const std::string& path, bool opened) {}
    // Start began a recording (not the new entry that a period or target
    // changed while recording begins).
    virtual void OnRecordingStarted(const RecordingRecord& record) {}
    // The target chosen ended with a half line (no line end): one was added
    // before the new lines; `text` says so, once, for the user.
    virtual void OnHalfLineEnded(const std::string& text) {}
    // A marker was placed at a client pixel (device pixels at `scale`).
    virtual void OnMarkerPlaced(MarkerColour colour, POINT clientPixel, int scale) {}
    // An event was noted.
    virtual void OnEventNoted(const EventNote& note, const std::optional<std::string>& label) {}
    // A button went down or up during recording `recording` (its entry), as
    // its sidecar lists it; told by Poll, the rest before the recording's end.
    virtual void OnButtonChanged(int recording, const ButtonChange& change) {}
};

// What is said of a target whose last line had no line end.
std::string HalfLineEndedText(const std::string& path);
// What a marker or an event past the file's limit is refused with.
std::string MarkersFullText();
std::string EventsFullText();

class Recorder {
public:
    static constexpr int kMaxPeriodMs = 2147483647;

    Recorder();
    // A recording still running ends ("closed") and the target is closed;
    // a failed close goes to stderr (the writer's own report).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // --- set-up
    // The clock and pointer the sampler uses; without one nothing records.
    void UseSource(std::unique_ptr<backend::SamplingSource> source);
    // Asked at every start and by WindowMoved (none: the screen's origin).
    void FollowWindow(std::function<WindowPlace()> where);
    void AddListener(RecorderListener* listener);
    void RemoveListener(RecorderListener* listener);
    // How many written values Take keeps for a driver that is away (at least 1).
    void SetHandOverLimit(size_t values) { m_handOverLimit = values > 0 ? values : 1; }
    // Off: no sidecar is read or written (--no-sidecar).
    void SetSidecarEnabled(bool enabled) { m_journal.SetEnabled(enabled); }
    // Off: the sampling thread does not ask for real-time scheduling
    // (--no-realtime). On by default: each recording's thread asks as it
    // starts (platform/backend/realtime.h); the first refusal is told on
    // stderr once, every recording's outcome goes into its record.
    void SetRealtime(bool enabled) { m_realtime = enabled; }
    // A stream that gets every line of every recording as it is written,
    // stamped on its own clock (line_stream.h); its recordings' sidecar
    // entries name it ("Lsl"). Null: none. It outlives the recorder; set it
    // while not recording.
    void UseLineStream(LineStream* stream) { m_stream = stream; }
    // The sample writer's system calls (tests put failing ones in); only
    // while no target is open.
    void UseIo(SampleWriter::Io* io) { m_file.UseIo(io); }

    // --- commands
    // The period takes effect now, kept within 1 .. 2^31 - 1 ms; gives it.
    int ApplyPeriod(std::int64_t requestedMs);
    // Opens `path` for appending, with the writer's checks (a regular file,
    // not held by another copy) and not a sidecar of this tool
    // (target_check.h); a target still open is closed first with its lines,
    // and a recording goes on into the new file. With KeepTarget (not while
    // recording), a path naming the open target keeps it open, and a path
    // the checks refuse leaves the target as it was.
    TargetChoice ChooseTarget(const std::string& path, OnRefusal onRefusal = OnRefusal::NoTarget);
    StartResult Start(const StartOptions& options = {});
    // Ends a recording with `why` (nothing when none runs) and keeps or
    // releases the target; gives the close's error when it releases one.
    SampleWriter::Error Stop(StopReason why, AfterStop after);
    // A marker at a client pixel (a device pixel at `scale`): into the
    // target's sidecar, or held for the next target. Gives the moment it was
    // noted (ms since 1970 UTC); nullopt, and nothing placed, when the file
    // has kMaxMarkers already.
    std::optional<std::int64_t> PlaceMarker(MarkerColour colour, POINT clientPixel, int scale = 1);
    // Notes an event now: into the sidecar's events (held for the next
    // target while there is none), with the recording running and the line
    // of its first deadline at or after now; nullopt, and nothing noted, when
    // the file has kMaxEvents already.
    std::optional<EventNote> NoteEvent(const std::optional<std::string>& label);
    // Why the target's sidecar is not kept (it cannot be written, or a file
    // of its name is not ours); nullopt while it is, or without a target.
    std::optional<std::string> SidecarProblem() const { return m_journal.Problem(); }
    // The followed window moved: the sampler maps with its new place.
    void WindowMoved();

    // --- at the driver's pace
    // Appends the values written since the last call, in order; returns how
    // many older ones were dropped because the driver was away too long.
    std::uint64_t Take(std::vector<SampleValues>& out);
    // Takes up what the sampler found by itself, and saves the sidecar every
    // few seconds while recording.
    void Poll();

    // --- reading
    RecorderState State() const { return m_state; }
    RecorderStatus Status() const;
    int PeriodMs() const { return m_periodMs; }
    // The running recording's record so far, or the last one's.
    RecordingRecord LastRecording() const;
    // The buttons of the running recording's last reading (app/common/buttons.h);
    // 0 when none runs.
    unsigned Buttons() const;
    // The sampling source's clock (0 without a source), and a moment of it in UTC.
    double NowMs() const;
    double UtcMs(double clockMs) const;

private:
    class Busy;
    void StartRecording(double now);
    backend::Scheduling ScheduleSampling();
    void EndRecording(StopReason why, double now);
    SampleWriter::Error ReleaseTarget();
    TargetChoice OpenTarget(const std::string& path);
    void CatchUp();
    void TellButtons(const std::vector<ButtonChange>& changes);
    void PublishPlace(const WindowPlace& place);
    WindowPlace Place() const;

    // The sidecar (recorder.cpp, last section).
    bool SidecarWritten() const;
    std::int64_t EntryLines() const;
    void BeginEntry(const WindowPlace& place);
    void SaveWhileRecording();
    void EndEntry(StopReason why);
    void TakeSidecarNote();
    void UpdateLsl(const SamplingRecord& record);

    // Listeners are told once the outermost call has settled the state.
    void Deliver();
    std::vector<std::function<void(RecorderListener&)>> m_pending;
    std::vector<RecorderListener*> m_listeners;
    int m_depth = 0;

    RecorderState m_state = RecorderState::NoTarget;
    SampleWriter m_file;  // every line reaches the file in its tick
    SidecarJournal m_journal;
    // Declared after the file: the sampler ends before the file closes.
    std::unique_ptr<backend::SamplingSource> m_source;
    std::unique_ptr<Sampler> m_sampler;
    std::function<WindowPlace()> m_where;

    int m_periodMs = kDefaultPeriodMs;  // in force
    double m_anchorMs = 0;              // when it was applied
    size_t m_handOverLimit = 1;
    StartOptions m_options;             // of the running recording, kept over restarts
    RecordingRecord m_last;
    int m_recordings = 0;
    bool m_realtime = true;
    bool m_realtimeRefusalTold = false;
    int m_targetRecordings = 0;  // recordings of the target's sidecar (or since it was chosen)
    double m_lastSaveMs = 0;
    size_t m_buttonsTold = 0;  // the running recording's button changes told so far
    LineStream* m_stream = nullptr;
    std::uint64_t m_streamDroppedAtStart = 0;  // the stream's drops when the recording started
};

}  // namespace qp
