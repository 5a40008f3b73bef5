// The recorder.
//
// Sections: set-up; commands (period, target, start, stop, marker, event); where a
// recording starts and ends; what the sampler found by itself; the sidecar
// entries; telling the listeners.
//
// Sidecar entries follow the recording: one begins when the sampler starts
// and ends with the reason the recording ended; the sampler's late runs and
// skips are numbered in file lines already and go in as they are.
#include "app/recording/recorder.h"

#include "app/common/utc_time.h"
#include "app/common/version.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <new>

#include "app/recording/target_check.h"
#include "platform/file/replace_file.h"

namespace qp {

namespace {

// Saves while recording keep the sidecar at most this far behind the file.
constexpr double kSidecarSaveMs = 5000;

TimingEntry TimingEntryOf(const TimingStats& stats) {
    const TimingFigures f = stats.Figures();
    TimingEntry t;
    t.readingsPerSecond = f.readingsPerSecond;
    t.onTimeShare = f.onTimeShare;
    t.lateMsP50 = f.lateMsP50;
    t.lateMsP99 = f.lateMsP99;
    t.lateMsMax = f.lateMsMax;
    t.queryMsP99 = f.queryMsP99;
    t.readings = static_cast<std::int64_t>(f.readings);
    t.lateRuns = static_cast<std::int64_t>(f.lateRuns);
    t.lateLines = static_cast<std::int64_t>(f.lateLines);
    t.skips = static_cast<std::int64_t>(f.skips);
    t.skippedTicks = static_cast<std::int64_t>(f.skippedTicks);
    return t;
}

TimingEntry TimingEntryOf(const SamplingRecord& record) {
    TimingEntry t = TimingEntryOf(record.timing);
    t.buttonChanges = static_cast<std::int64_t>(record.buttonChangeCount);
    return t;
}

SchedulingEntry SchedulingEntryOf(const backend::Scheduling& got) {
    SchedulingEntry s;
    s.mode = got.realtime ? "realtime" : "normal";
    if (got.realtime) {
        s.policy = got.policy;
        s.priority = got.priority;
        s.via = got.via;
    } else {
        s.reason = got.reason;
    }
    return s;
}

}  // namespace

// Counts the calls in progress: listeners are told when the outermost ends.
class Recorder::Busy {
public:
    explicit Busy(Recorder& r) : m_r(r) { ++m_r.m_depth; }
    ~Busy() { --m_r.m_depth; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Recorder& m_r;
};

// -------------------------------------------------------------------- set-up

Recorder::Recorder() = default;

Recorder::~Recorder() {
    Busy busy(*this);
    if (m_state == RecorderState::Recording) EndRecording(StopReason::Closed, NowMs());
    m_journal.Close();
    // The writer closes the file itself, after the sampler has ended.
    m_sampler.reset();
}

void Recorder::UseSource(std::unique_ptr<backend::SamplingSource> source) {
    if (m_sampler && m_sampler->Running()) return;
    m_sampler.reset();
    m_source = std::move(source);
    if (m_source) m_sampler = std::make_unique<Sampler>(*m_source);
}

void Recorder::FollowWindow(std::function<WindowPlace()> where) { m_where = std::move(where); }

void Recorder::AddListener(RecorderListener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Recorder::RemoveListener(RecorderListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

double Recorder::NowMs() const { return m_source ? m_source->NowMs() : 0.0; }

double Recorder::UtcMs(double clockMs) const { return m_source ? m_source->UtcMs(clockMs) : 0.0; }

WindowPlace Recorder::Place() const { return m_where ? m_where() : WindowPlace{}; }

void Recorder::PublishPlace(const WindowPlace& place) {
    if (m_sampler) m_sampler->PublishClientOrigin(place.clientOrigin, place.windowOrigin);
}

void Recorder::WindowMoved() { PublishPlace(Place()); }

RecorderStatus Recorder::Status() const {
    RecorderStatus s;
    s.state = m_state;
    if (m_file.IsOpen()) {
        s.target = m_file.Path();
        s.fileLines = m_file.Lines();
    }
    s.periodMs = m_periodMs;
    s.recording = m_recordings;
    return s;
}

RecordingRecord Recorder::LastRecording() const {
    RecordingRecord r = m_last;
    if (m_state == RecorderState::Recording && m_sampler) r.sampling = m_sampler->Snapshot();
    return r;
}

std::uint64_t Recorder::Take(std::vector<SampleValues>& out) { return m_sampler ? m_sampler->Take(out) : 0; }

// ------------------------------------------------------------------ commands

// The deadlines fall on now + whole periods: applying sets the phase of the
// ticks as well as their spacing. A sidecar entry has one period, so a
// recording running goes on in a new entry.
int Recorder::ApplyPeriod(std::int64_t requestedMs) {
    {
        Busy busy(*this);
        CatchUp();
        const double now = NowMs();
        const bool restart = m_state == RecorderState::Recording;
        if (restart) EndRecording(StopReason::PeriodChanged, now);
        m_periodMs = static_cast<int>(std::clamp<std::int64_t>(requestedMs, 1, kMaxPeriodMs));
        m_anchorMs = now;
        if (restart) StartRecording(now);
        m_pending.push_back([period = m_periodMs](RecorderListener& l) { l.OnPeriodApplied(period); });
    }
    Deliver();
    return m_periodMs;
}

TargetChoice Recorder::ChooseTarget(const std::string& path, OnRefusal onRefusal) {
    TargetChoice choice;
    {
        Busy busy(*this);
        CatchUp();
        if (onRefusal == OnRefusal::KeepTarget && m_file.IsOpen() && m_state != RecorderState::Recording) {
            // The same file again stays open (its own lock would refuse a
            // second open); any other is refused before anything is closed.
            // What can still fail once the old file is closed (a race for
            // the file) leaves no target.
            if (file::SameFile(path, m_file.Path())) {
                choice.kept = true;
            } else {
                choice.open = RefuseSidecarAsTarget(path);
                if (!choice.open) choice.open = SampleWriter::Check(path);
                choice.kept = choice.open.has_value();
            }
        }
        if (!choice.kept) {
            choice = OpenTarget(path);
            const std::string chosen = choice.open ? path : m_file.Path();
            m_pending.push_back(
                [chosen, opened = !choice.open](RecorderListener& l) { l.OnTargetChosen(chosen, opened); });
        }
    }
    Deliver();
    return choice;
}

// A failed open leaves no target, so nothing is ever written through a file
// that is not open. A sidecar of this tool is refused as a failed open is:
// samples appended to it would break it.
TargetChoice Recorder::OpenTarget(const std::string& path) {
    // The old file gets the lines up to this moment, the new one those after.
    const double now = NowMs();
    const bool recording = m_state == RecorderState::Recording;
    TargetChoice choice;
    if (m_file.IsOpen()) {
        if (recording) EndRecording(StopReason::TargetChanged, now);
        choice.oldClose = ReleaseTarget();
    }
    choice.open = RefuseSidecarAsTarget(path);
    if (!choice.open) choice.open = m_file.Open(path);
    if (choice.open) {
        m_state = RecorderState::NoTarget;
        return choice;
    }
    m_state = RecorderState::TargetReady;
    choice.endedHalfLine = m_file.EndedHalfLineAtOpen();
    m_journal.Open(m_file.Path(), m_file.LinesAtOpen(), choice.endedHalfLine);
    if (choice.endedHalfLine)
        m_pending.push_back([text = HalfLineEndedText(path)](RecorderListener& l) { l.OnHalfLineEnded(text); });
    m_targetRecordings = SidecarWritten() ? static_cast<int>(m_journal.Document().recordings.size()) : 0;
    TakeSidecarNote();
    if (recording) StartRecording(now);
    return choice;
}

StartResult Recorder::Start(const StartOptions& options) {
    StartResult result = StartResult::Started;
    {
        Busy busy(*this);
        CatchUp();
        if (m_state == RecorderState::NoTarget) result = StartResult::NoTarget;
        else if (m_state == RecorderState::Recording) result = StartResult::AlreadyRecording;
        else if (!m_sampler) result = StartResult::NoSource;
        else {
            m_options = options;
            StartRecording(NowMs());
            if (m_state == RecorderState::Recording)
                m_pending.push_back([record = m_last](RecorderListener& l) { l.OnRecordingStarted(record); });
        }
    }
    Deliver();
    return result;
}

SampleWriter::Error Recorder::Stop(StopReason why, AfterStop after) {
    SampleWriter::Error error;
    {
        Busy busy(*this);
        CatchUp();
        EndRecording(why, NowMs());
        if (after == AfterStop::ReleaseTarget) error = ReleaseTarget();
    }
    Deliver();
    return error;
}

std::string HalfLineEndedText(const std::string& path) {
    return "The last line of " + ToValidUtf8(path) +
           " had no line end. One was added so that the new lines start on a line of their own.";
}

std::string MarkersFullText() {
    return "The target already holds " + std::to_string(kMaxMarkers) +
           " markers, the most one file keeps: this one is not placed. Choose another target for more.";
}

std::string EventsFullText() {
    return "the target already holds " + std::to_string(kMaxEvents) +
           " events, the most one file keeps: this one is not noted; choose another target for more";
}

std::optional<std::int64_t> Recorder::PlaceMarker(MarkerColour colour, POINT clientPixel, int scale) {
    const std::int64_t utcMs = UtcMsNow();
    bool kept = false;
    {
        Busy busy(*this);
        kept = m_journal.AddMarker(utcMs, colour, clientPixel.x, clientPixel.y, scale);
        if (kept) {
            if (SidecarWritten()) {
                m_journal.Save();
                TakeSidecarNote();
            }
            m_pending.push_back([=](RecorderListener& l) { l.OnMarkerPlaced(colour, clientPixel, scale); });
        }
    }
    Deliver();
    if (!kept) return std::nullopt;
    return utcMs;
}

// The line of an event: deadlines fall at start + k periods; the first at or
// after now is deadline k, which is line firstLine + k less the deadlines
// skipped before it. A deadline that was itself skipped gives the line
// written after the skip.
std::optional<EventNote> Recorder::NoteEvent(const std::optional<std::string>& label) {
    EventNote note;
    bool kept = false;
    {
        Busy busy(*this);
        CatchUp();
        const double now = NowMs();
        note.utcMs = UtcMs(now);
        if (m_state == RecorderState::Recording && m_sampler) {
            const SamplingRecord r = m_sampler->Snapshot();
            const double periods = std::ceil((now - r.startDeadlineMs) / r.periodMs);
            std::int64_t k = periods > 0 ? static_cast<std::int64_t>(periods) : 0;
            std::int64_t skipped = 0;
            for (const SkippedTicks& skip : r.skips) {
                const std::int64_t firstSkipped = skip.afterLine - r.firstLine + 1 + skipped;
                if (k < firstSkipped) break;
                if (k < firstSkipped + skip.count) k = firstSkipped + skip.count;
                skipped += skip.count;
            }
            note.entry = m_last.entry;
            note.line = r.firstLine + k - skipped;
        }
        EventEntry event;
        event.dateTime = FormatUtc(static_cast<std::int64_t>(note.utcMs));
        event.recording = note.entry;
        event.line = note.line;
        event.label = label;
        kept = m_journal.AddEvent(std::move(event));
        if (kept) m_pending.push_back([note, label](RecorderListener& l) { l.OnEventNoted(note, label); });
        // While recording, the save every few seconds and the one at the
        // recording's end write it: a script noting events at a high rate
        // is not held up by a synced write each.
        if (kept && SidecarWritten() && m_state != RecorderState::Recording) {
            m_journal.Save();
            TakeSidecarNote();
        }
    }
    Deliver();
    if (!kept) return std::nullopt;
    return note;
}

void Recorder::Poll() {
    {
        Busy busy(*this);
        CatchUp();
        if (m_state == RecorderState::Recording && m_sampler)
            TellButtons(m_sampler->ButtonChangesFrom(m_buttonsTold));
        SaveWhileRecording();
    }
    Deliver();
}

// Changes from the m_buttonsTold-th on, in order; `changes` starts there.
void Recorder::TellButtons(const std::vector<ButtonChange>& changes) {
    const int entry = m_last.entry;
    for (const ButtonChange& change : changes)
        m_pending.push_back([entry, change](RecorderListener& l) { l.OnButtonChanged(entry, change); });
    m_buttonsTold += changes.size();
}

unsigned Recorder::Buttons() const {
    return m_state == RecorderState::Recording && m_sampler ? m_sampler->Buttons() : 0;
}

// -------------------------------------------- where a recording starts, ends

// Needs the target open and the sampler idle. The first line is the first
// deadline after `now`; the lines go to the file in the sampler's thread.
void Recorder::StartRecording(double now) {
    if (!m_sampler || !m_file.IsOpen()) return;
    const WindowPlace place = Place();
    PublishPlace(place);
    SamplingPlan plan;
    plan.anchorMs = m_anchorMs;
    plan.periodMs = m_periodMs;
    plan.startAfterMs = now;
    plan.queueLimit = m_handOverLimit;
    plan.firstLine = m_file.Lines() + 1;
    plan.lineLimit = m_options.lineLimit;
    plan.scale = place.scale;
    plan.stream = m_stream;
    if (m_stream) {
        // Told before the first line can come.
        m_stream->Begin(StreamBegin{m_targetRecordings + 1, m_options.label, plan.firstLine, m_periodMs});
        m_streamDroppedAtStart = m_stream->Dropped();
    }
    m_sampler->Start(
        [this](std::string_view line, std::int64_t copies) -> SampleWriter::Error {
            try {
                return m_file.WriteLine(line, static_cast<size_t>(copies));
            } catch (const std::bad_alloc&) {
                return SampleFileError::FromErrno(ENOMEM, m_file.Path());
            }
        },
        plan);
    m_state = RecorderState::Recording;
    m_last = RecordingRecord{++m_recordings, ++m_targetRecordings, m_file.Path(), m_options.label,
                             StopReason::Recording, m_sampler->Snapshot(), ScheduleSampling()};
    m_buttonsTold = 0;
    BeginEntry(place);
}

// Asked from here, not by the sampling thread itself: a request through
// RealtimeKit takes a few D-Bus round trips, which must not delay the
// recording's first deadlines. The thread runs at normal priority until the
// answer comes.
backend::Scheduling Recorder::ScheduleSampling() {
    backend::Scheduling got;
    if (!m_realtime) {
        got.reason = "turned off (--no-realtime)";
        got.asked = false;
        return got;
    }
    got = m_source->MakeRealtime(m_sampler->ThreadId());
    if (!got.realtime && got.asked && !m_realtimeRefusalTold) {
        m_realtimeRefusalTold = true;
        std::fprintf(stderr, QP_PROGRAM_NAME ": sampling at normal priority: %s\n", got.reason.c_str());
    }
    return got;
}

// The lines up to `now` are written when this returns, and the record holds
// them all. The target stays open (TargetReady). Nothing when not recording.
void Recorder::EndRecording(StopReason why, double now) {
    if (m_state != RecorderState::Recording) return;
    m_state = RecorderState::TargetReady;
    if (m_sampler) m_last.sampling = m_sampler->Stop(now);
    m_last.reason = why;
    const auto& changes = m_last.sampling.buttonChanges;
    if (m_buttonsTold < changes.size())
        TellButtons(std::vector<ButtonChange>(changes.begin() + static_cast<std::ptrdiff_t>(m_buttonsTold), changes.end()));
    EndEntry(why);
    m_pending.push_back([record = m_last](RecorderListener& l) { l.OnRecordingStopped(record); });
}

// Closes the target with every line; it is closed even when that fails.
SampleWriter::Error Recorder::ReleaseTarget() {
    m_state = RecorderState::NoTarget;
    if (!m_file.IsOpen()) return std::nullopt;
    SampleWriter::Error error = m_file.Close();
    m_journal.Close();
    return error;
}

// ------------------------------------------- what the sampler found by itself

// A recording whose sampler ended by itself ends here, before anything else
// is done with the recorder, and the listeners hear of it.
void Recorder::CatchUp() {
    if (m_state != RecorderState::Recording || !m_sampler || !m_sampler->Ended()) return;
    RecordingEnd end;
    end.recording = m_last.number;
    switch (m_sampler->Snapshot().end) {
    case SamplingEnd::LineLimit: end.reason = StopReason::Duration; break;
    case SamplingEnd::WriteFailed: end.reason = StopReason::WriteFailed; break;
    default: end.reason = StopReason::DisplayLost; break;
    }
    EndRecording(end.reason, NowMs());
    if (end.reason == StopReason::WriteFailed) end.error = m_last.sampling.error;
    if (end.reason == StopReason::Duration) {
        // A recording of fixed length has written its last line: the target
        // is done with, unless its start asked to keep it.
        if (m_options.afterLimit == AfterStop::ReleaseTarget) end.error = ReleaseTarget();
    } else if (end.reason == StopReason::WriteFailed) {
        // With no room on the disk the file stays the target (what it holds
        // goes to the disk; a start appends again once there is room). Any
        // other failure closes it; the write's error is the one to tell.
        if (end.error && end.error->kind == SampleFileError::Kind::NoSpace)
            (void)m_file.Sync();
        else
            (void)ReleaseTarget();
    }
    end.fileLines = m_file.Lines();
    m_pending.push_back([end](RecorderListener& l) { l.OnRecordingEnded(end); });
}

// ----------------------------------------------------------- sidecar entries

// Whether the target's sidecar is written: kept, or refused by the disk for
// now (full, or a size limit; a later save may succeed and catches up). Not
// when there is no target, or a file of its name is another's.
bool Recorder::SidecarWritten() const {
    return m_journal.Status() == JournalStatus::Ok || m_journal.Status() == JournalStatus::Unwritable;
}

// The lines of the running entry: the writer counts every line of the file,
// those from before the entry's first line included.
std::int64_t Recorder::EntryLines() const {
    return std::max<std::int64_t>(0, m_file.Lines() - (m_journal.CurrentFirstLine() - 1));
}

void Recorder::BeginEntry(const WindowPlace& place) {
    if (!SidecarWritten()) return;
    RecordingStart start;
    start.startUtcMs = static_cast<std::int64_t>(m_last.sampling.startUtcMs);
    start.periodMs = m_periodMs;
    start.screenSize = {static_cast<int>(place.screen.cx), static_cast<int>(place.screen.cy)};
    start.clientOrigin = {static_cast<int>(place.clientOrigin.x), static_cast<int>(place.clientOrigin.y)};
    start.scale = place.scale;
    start.label = m_options.label;
    m_journal.BeginRecording(start);
    m_journal.UpdateScheduling(SchedulingEntryOf(m_last.scheduling));
    UpdateLsl(m_last.sampling);
    m_lastSaveMs = NowMs();
    m_journal.Save();
    TakeSidecarNote();
}

void Recorder::SaveWhileRecording() {
    if (m_state != RecorderState::Recording || !m_journal.Recording() || !m_sampler) return;
    const double now = NowMs();
    if (now - m_lastSaveMs < kSidecarSaveMs) return;
    m_lastSaveMs = now;
    // Only the lists' tails: from the last late run handed over (it may
    // have grown since) and the skips not handed over yet.
    const size_t lateFrom = m_journal.ListedLateRuns() > 0 ? m_journal.ListedLateRuns() - 1 : 0;
    const size_t skipFrom = m_journal.ListedSkips();
    const size_t buttonFrom = m_journal.ListedButtons();
    const size_t moveFrom = m_journal.ListedWindowMoves();
    const SamplingRecord record = m_sampler->Snapshot(lateFrom, skipFrom, buttonFrom, moveFrom);
    m_journal.UpdateWindowMoves(record.windowMoves, moveFrom, record.windowMoveCount);
    m_journal.UpdateTicks(record.lateRuns, record.skips, lateFrom, skipFrom);
    if (record.buttonsAtStart)  // the first reading has said what was held at the start
        m_journal.UpdateButtons(*record.buttonsAtStart, record.buttonChanges, buttonFrom);
    m_journal.UpdateTiming(TimingEntryOf(record));
    UpdateLsl(record);
    m_journal.UpdateLineCount(EntryLines());
    m_journal.Save();
    TakeSidecarNote();
}

// The sampler has stopped: m_last.sampling is the recording's whole record.
void Recorder::EndEntry(StopReason why) {
    if (!m_journal.Recording()) return;
    m_journal.UpdateTicks(m_last.sampling.lateRuns, m_last.sampling.skips);
    if (m_last.sampling.buttonsAtStart)
        m_journal.UpdateButtons(*m_last.sampling.buttonsAtStart, m_last.sampling.buttonChanges);
    m_journal.UpdateWindowMoves(m_last.sampling.windowMoves, 0, m_last.sampling.windowMoveCount);
    m_journal.UpdateTiming(TimingEntryOf(m_last.sampling));
    UpdateLsl(m_last.sampling);
    m_journal.EndRecording(why, EntryLines());
    m_journal.Save();
    // After a failed write the disk is usually what refuses the sidecar too:
    // the write's message is the one the user gets, alone.
    if (why == StopReason::WriteFailed) {
        (void)m_journal.TakeReport();
        return;
    }
    TakeSidecarNote();
}

// With a line stream: its name, the first deadline on its clock and what
// inlets lost since the recording started.
void Recorder::UpdateLsl(const SamplingRecord& record) {
    if (!m_stream || !record.firstStreamTime) return;
    const std::uint64_t dropped = m_stream->Dropped() - m_streamDroppedAtStart;
    m_journal.UpdateLsl(LslEntry{m_stream->SourceId(), *record.firstStreamTime, static_cast<std::int64_t>(dropped)});
}

// A sidecar that cannot be kept (another program's file of that name, a
// folder that refuses it) is told once; the recording goes on without it.
void Recorder::TakeSidecarNote() {
    if (std::optional<std::string> text = m_journal.TakeReport())
        m_pending.push_back([text = *text](RecorderListener& l) { l.OnRecorderNote(text); });
}

// ------------------------------------------------------ telling the listeners

void Recorder::Deliver() {
    if (m_depth > 0) return;
    while (!m_pending.empty()) {
        // A listener may call back in; what that call adds goes out after.
        std::vector<std::function<void(RecorderListener&)>> events;
        events.swap(m_pending);
        for (auto& event : events) {
            const std::vector<RecorderListener*> listeners = m_listeners;
            for (RecorderListener* l : listeners) event(*l);
        }
    }
}

}  // namespace qp
