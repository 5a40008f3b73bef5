// The sidecar's journal: the document of the current target kept in step
// with the recording's events, and saved.
#include "app/sidecar/sidecar_journal.h"

#include <algorithm>

#include "app/common/utc_time.h"
#include "platform/file/line_count.h"
#include "platform/file/replace_file.h"

namespace qp {

SidecarJournal::SidecarJournal(std::string softwareVersion) : m_version(std::move(softwareVersion)) {}

void SidecarJournal::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        m_status = JournalStatus::NoTarget;
        m_recording = false;
        m_heldMarkers.clear();
        m_heldEvents.clear();
    }
}

void SidecarJournal::SetProblem(JournalStatus status, std::string message) {
    m_status = status;
    m_problem = message;
    if (!m_reported) {
        m_report = std::move(message);
        m_reported = true;
    }
}

RecordingEntry* SidecarJournal::Current() {
    if (m_status == JournalStatus::NoTarget || m_doc.recordings.empty()) return nullptr;
    return &m_doc.recordings.back();
}

int64_t SidecarJournal::CurrentFirstLine() const {
    if (m_status != JournalStatus::NoTarget && !m_doc.recordings.empty())
        return m_doc.recordings.back().firstLine;
    return m_linesBefore + 1;
}

JournalStatus SidecarJournal::Open(const std::string& targetPath,
                                   std::optional<int64_t> existingLines, bool halfLineEnded) {
    if (!m_enabled) return JournalStatus::NoTarget;
    if (m_recording) {
        EndRecording(StopReason::TargetChanged, Current() ? Current()->lineCount : 0);
        Save();
    }
    m_status = JournalStatus::NoTarget;
    m_report.reset();
    m_reported = false;
    m_problem.reset();
    m_doc = SidecarDocument{};
    m_sidecarPath = SidecarPathFor(targetPath);
    const std::string sampleName = FileNameOf(targetPath);
    const int64_t lines = existingLines ? *existingLines : CountLines(targetPath).value_or(0);
    m_linesBefore = lines;

    LoadedSidecar loaded = LoadSidecar(m_sidecarPath, sampleName);
    switch (loaded.state) {
    case SidecarState::Missing:
        break;
    case SidecarState::Ours:
        // A sidecar of ours beside an empty sample file describes lines that
        // are gone; it starts afresh.
        if (lines > 0) {
            m_doc = std::move(loaded.doc);
            RepairStaleRecording(m_doc, halfLineEnded ? lines - 1 : lines);
        }
        break;
    case SidecarState::TooLarge:
        m_heldMarkers.clear();
        m_heldEvents.clear();
        SetProblem(JournalStatus::Foreign, "The sidecar " + ToValidUtf8(loaded.detail) +
                                               "; it is left alone and recording goes on without a sidecar.");
        return m_status;
    case SidecarState::Foreign:
    case SidecarState::Malformed:
    case SidecarState::Unreadable:
        m_heldMarkers.clear();
        m_heldEvents.clear();
        SetProblem(JournalStatus::Foreign,
                   "The file " + ToValidUtf8(m_sidecarPath) +
                       " is not this tool's description of " + ToValidUtf8(sampleName) +
                       " and is left alone; recording goes on without a sidecar (" +
                       ToValidUtf8(loaded.detail) + ").");
        return m_status;
    }
    m_doc.softwareName = kSoftwareName;
    m_doc.softwareVersion = m_version;
    m_doc.sampleFile = ToValidUtf8(sampleName);
    m_status = JournalStatus::Ok;
    for (auto& m : m_heldMarkers) m_doc.markers.push_back(std::move(m));
    m_heldMarkers.clear();
    for (auto& e : m_heldEvents) m_doc.events.push_back(std::move(e));
    m_heldEvents.clear();
    return Save();
}

void SidecarJournal::Close() {
    if (m_recording) {
        EndRecording(StopReason::Closed, Current() ? Current()->lineCount : 0);
        Save();
    }
    m_status = JournalStatus::NoTarget;
    m_doc = SidecarDocument{};
    m_sidecarPath.clear();
    m_linesBefore = 0;
    m_report.reset();
    m_problem.reset();
}

void SidecarJournal::BeginRecording(const RecordingStart& start) {
    if (!m_enabled || m_status == JournalStatus::NoTarget) return;
    if (m_recording) EndRecording(StopReason::Interrupted, Current()->lineCount);
    RecordingEntry r;
    r.startDateTime = FormatUtc(start.startUtcMs);
    r.samplingPeriodMs = std::max(1, start.periodMs);
    r.firstLine = m_linesBefore + 1;
    r.lineCount = 0;
    r.stopReason = StopReasonText(StopReason::Recording);
    r.screenSize = start.screenSize;
    r.clientOrigin = start.clientOrigin;
    r.scale = std::clamp(start.scale, 1, 4);
    r.label = start.label;
    m_doc.recordings.push_back(std::move(r));
    m_recording = true;
}

void SidecarJournal::UpdateLineCount(int64_t lineCount) {
    if (RecordingEntry* r = m_recording ? Current() : nullptr) r->lineCount = lineCount;
}

void SidecarJournal::UpdateTicks(const std::vector<LateRun>& lateRuns, const std::vector<SkippedTicks>& skips,
                                 size_t lateFrom, size_t skipFrom) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    if (!r) return;
    r->lateRuns.resize(std::min(lateFrom, r->lateRuns.size()));
    r->lateRuns.insert(r->lateRuns.end(), lateRuns.begin(), lateRuns.end());
    r->skippedTicks.resize(std::min(skipFrom, r->skippedTicks.size()));
    r->skippedTicks.insert(r->skippedTicks.end(), skips.begin(), skips.end());
    MarkCapped(*r);
}

void SidecarJournal::UpdateTiming(const TimingEntry& timing) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    if (!r) return;
    r->timing = timing;
    MarkCapped(*r);
}

void SidecarJournal::UpdateButtons(unsigned atStart, const std::vector<ButtonChange>& changes, size_t from) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    if (!r) return;
    r->buttonsAtStart = atStart;
    r->buttons.resize(std::min(from, r->buttons.size()));
    r->buttons.insert(r->buttons.end(), changes.begin(), changes.end());
    MarkCapped(*r);
}

void SidecarJournal::UpdateWindowMoves(const std::vector<WindowMove>& moves, size_t from, uint64_t total) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    if (!r) return;
    r->windowMoves.resize(std::min(from, r->windowMoves.size()));
    r->windowMoves.insert(r->windowMoves.end(), moves.begin(), moves.end());
    r->windowMovesListed.reset();
    if (total > r->windowMoves.size()) r->windowMovesListed = static_cast<int64_t>(r->windowMoves.size());
}

void SidecarJournal::UpdateScheduling(const SchedulingEntry& scheduling) {
    if (RecordingEntry* r = m_recording ? Current() : nullptr) r->scheduling = scheduling;
}

void SidecarJournal::UpdateLsl(const LslEntry& lsl) {
    if (RecordingEntry* r = m_recording ? Current() : nullptr) r->lsl = lsl;
}

const RecordingEntry* SidecarJournal::Running() const {
    return m_recording && !m_doc.recordings.empty() ? &m_doc.recordings.back() : nullptr;
}

size_t SidecarJournal::ListedLateRuns() const { return Running() ? Running()->lateRuns.size() : 0; }
size_t SidecarJournal::ListedSkips() const { return Running() ? Running()->skippedTicks.size() : 0; }
size_t SidecarJournal::ListedButtons() const { return Running() ? Running()->buttons.size() : 0; }
size_t SidecarJournal::ListedWindowMoves() const { return Running() ? Running()->windowMoves.size() : 0; }

// A list shorter than the timing's count of its kind stopped at the cap.
void SidecarJournal::MarkCapped(RecordingEntry& r) {
    r.lateRunsListed.reset();
    r.skipsListed.reset();
    r.buttonsListed.reset();
    if (!r.timing) return;
    if (r.buttonsAtStart && r.timing->buttonChanges > static_cast<int64_t>(r.buttons.size()))
        r.buttonsListed = static_cast<int64_t>(r.buttons.size());
    if (r.timing->lateRuns > static_cast<int64_t>(r.lateRuns.size()))
        r.lateRunsListed = static_cast<int64_t>(r.lateRuns.size());
    if (r.timing->skips > static_cast<int64_t>(r.skippedTicks.size()))
        r.skipsListed = static_cast<int64_t>(r.skippedTicks.size());
}

void SidecarJournal::EndRecording(StopReason reason, int64_t lineCount) {
    RecordingEntry* r = m_recording ? Current() : nullptr;
    m_recording = false;
    if (!r) return;
    r->lineCount = lineCount;
    r->stopReason = StopReasonText(reason);
    m_linesBefore = r->firstLine + lineCount - 1;
}

bool SidecarJournal::AddMarker(int64_t utcMs, MarkerColour colour, int clientX, int clientY, int scale) {
    if (!m_enabled) return true;
    if (m_doc.markers.size() + m_heldMarkers.size() >= kMaxMarkers) return false;
    MarkerEntry m;
    m.dateTime = FormatUtc(utcMs);
    m.colour = MarkerColourName(colour);
    scale = std::clamp(scale, 1, 4);
    m.clientPixel = {LogicalPixel(clientX, scale), LogicalPixel(clientY, scale)};
    m.grid = {GridX(clientX, scale), GridY(clientY, scale)};  // the samples' mapping
    if (m_status == JournalStatus::NoTarget)
        m_heldMarkers.push_back(std::move(m));
    else
        m_doc.markers.push_back(std::move(m));
    return true;
}

bool SidecarJournal::AddEvent(EventEntry event) {
    if (!m_enabled) return true;
    if (m_doc.events.size() + m_heldEvents.size() >= kMaxEvents) return false;
    if (m_status == JournalStatus::NoTarget)
        m_heldEvents.push_back(std::move(event));
    else
        m_doc.events.push_back(std::move(event));
    return true;
}

JournalStatus SidecarJournal::Save() {
    if (!m_enabled || m_status == JournalStatus::NoTarget || m_status == JournalStatus::Foreign)
        return m_status;
    if (const file::ReplaceResult error = file::ReplaceFile(m_sidecarPath, SidecarToJson(m_doc))) {
        SetProblem(JournalStatus::Unwritable,
                   "The sidecar " + ToValidUtf8(m_sidecarPath) + " cannot be written (" +
                       ToValidUtf8(error->Message()) + "); recording goes on without it.");
    } else {
        m_status = JournalStatus::Ok;
        m_problem.reset();
    }
    return m_status;
}

std::optional<std::string> SidecarJournal::TakeReport() {
    std::optional<std::string> report;
    report.swap(m_report);
    return report;
}

}  // namespace qp
