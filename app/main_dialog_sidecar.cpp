// The main dialog's sidecar and its command line.
//
// Sections: the command line (period, target, unattended recording); the
// sidecar's entries (a target opened, a recording started and ended, late and
// skipped ticks, saves while recording); reports.
//
// Sidecar entries follow the recording: one begins when the sampler starts
// and ends with the reason the recording ended. Late runs and skips come from
// the sampler's record, numbered within the recording; the journal numbers
// lines within the file, so they are shifted by the entry's first line.
#include <algorithm>
#include <chrono>

#include "app/main_dialog.h"
#include "platform/backend/backend.h"
#include "platform/win/application.h"

namespace {

std::int64_t UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Saves while recording keep the sidecar at most this far behind the file.
constexpr double kSidecarSaveMs = 5000;

// Whether the target's sidecar is written: kept, or refused by the disk for
// now (full, or a size limit; a later save may succeed and catches up). Not
// when there is no target, or a file of its name is another's.
bool SidecarWritten(const qp::SidecarJournal& sidecar) {
    return sidecar.Status() == qp::JournalStatus::Ok || sidecar.Status() == qp::JournalStatus::Unwritable;
}

// The lines of the running entry: the writer counts every line of the file,
// those from before the entry's first line included.
std::int64_t EntryLines(const qp::SidecarJournal& sidecar, const SampleWriter& file) {
    return std::max<std::int64_t>(0, file.Lines() - (sidecar.CurrentFirstLine() - 1));
}

}  // namespace

// ------------------------------------------------------------- command line

// The period as the edit and the apply button would set it; the target as a
// choice in the save dialog would; with --record the recording starts now.
void CquillPath1_v1Dlg::ApplyCommandLine() {
    m_sidecar.SetEnabled(m_options.sidecar);
    m_bUnattended = m_options.record;
    if (m_pSampler) m_pSampler->LimitLines(static_cast<std::uint64_t>(std::max(0LL, m_options.durationLines)));

    if (m_options.periodMs) {
        m_nPlotPeriod = static_cast<UINT>(*m_options.periodMs);
        m_nAppliedPeriod = m_nPlotPeriod;
        ApplySamplingPeriod(m_nPlotPeriod);
        UpdateData(FALSE);
    }
    if (!m_options.output) return;
    m_strTargetPath = m_options.output->c_str();
    m_strTargetLocation = m_strTargetPath;
    UpdateData(FALSE);
    OpenTarget(m_strTargetPath);
    if (!m_options.record || !m_bTargetChosen) return;
    m_bRecording = true;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    StartSampling(ClockMs());
}

// An unattended run ends by itself: 0 when the recording ran its course or
// was stopped by hand, 1 after a failure.
void CquillPath1_v1Dlg::EndUnattended(int exitCode) {
    if (exitCode != 0) {
        // The dialog going away posts a quit of its own: the status is kept
        // here for the application to give.
        m_nExitCode = exitCode;
        PostQuitMessage(exitCode);
        return;
    }
    EndDialog(IDOK);
}

// ------------------------------------------------------------------ sidecar

void CquillPath1_v1Dlg::SidecarMarkerPlaced(POINT point) {
    m_sidecar.AddMarker(UtcNowMs(), m_nMarkerColor, point.x, point.y);
    if (!SidecarWritten(m_sidecar)) return;
    m_sidecar.Save();
    SidecarReport();
}

void CquillPath1_v1Dlg::SidecarTargetOpened() {
    m_sidecar.Open(m_fileTarget.Path(), static_cast<std::int64_t>(m_fileTarget.LinesAtOpen()));
    SidecarReport();
}

void CquillPath1_v1Dlg::SidecarRecordingStarted() {
    if (!m_pSampler || !SidecarWritten(m_sidecar)) return;
    const SamplingRecord record = m_pSampler->Snapshot();
    POINT origin{0, 0};
    ClientToScreen(&origin);
    const SIZE screen = backend::Current().ScreenSize();
    qp::RecordingStart start;
    start.startUtcMs = static_cast<std::int64_t>(record.startUtcMs);
    start.periodMs = static_cast<int>(m_nSamplingPeriod);
    start.screenSize = {static_cast<int>(screen.cx), static_cast<int>(screen.cy)};
    start.clientOrigin = {static_cast<int>(origin.x), static_cast<int>(origin.y)};
    m_sidecar.BeginRecording(start);
    m_nLateRunsSent = 0;
    m_nSkipsSent = 0;
    m_dLastSidecarSaveMs = ClockMs();
    m_sidecar.Save();
    SidecarReport();
}

// Late runs and skips not yet handed to the journal. While recording, the
// last late run may still grow, so it waits for the end.
void CquillPath1_v1Dlg::SidecarSendRuns(const SamplingRecord& record, bool all) {
    const std::int64_t base = m_sidecar.CurrentFirstLine() - 1;
    const size_t runs = all ? record.lateRuns.size() : (record.lateRuns.empty() ? 0 : record.lateRuns.size() - 1);
    for (; m_nLateRunsSent < runs; ++m_nLateRunsSent) {
        const LateRun& run = record.lateRuns[m_nLateRunsSent];
        for (std::uint64_t i = 0; i < run.count; ++i)
            m_sidecar.AddLateTick(base + static_cast<std::int64_t>(run.firstLine + i), run.maxLateMs);
    }
    for (; m_nSkipsSent < record.skips.size(); ++m_nSkipsSent) {
        const SkippedTicks& skip = record.skips[m_nSkipsSent];
        m_sidecar.AddSkip(base + static_cast<std::int64_t>(skip.afterLine), static_cast<std::int64_t>(skip.count));
    }
}

void CquillPath1_v1Dlg::SidecarSaveWhileRecording(bool force) {
    if (!m_sidecar.Recording() || !m_pSampler) return;
    const double now = ClockMs();
    if (!force && now - m_dLastSidecarSaveMs < kSidecarSaveMs) return;
    m_dLastSidecarSaveMs = now;
    SidecarSendRuns(m_pSampler->Snapshot(), false);
    m_sidecar.UpdateLineCount(EntryLines(m_sidecar, m_fileTarget));
    m_sidecar.Save();
    SidecarReport();
}

// The sampler has stopped: m_lastRecording is the recording's whole record.
void CquillPath1_v1Dlg::SidecarRecordingEnded(StopReason why) {
    if (!m_sidecar.Recording()) return;
    SidecarSendRuns(m_lastRecording, true);
    m_sidecar.EndRecording(why, EntryLines(m_sidecar, m_fileTarget));
    m_sidecar.Save();
    // After a failed write the disk is usually what refuses the sidecar too:
    // the write's message is the one the user gets, alone.
    if (why == StopReason::WriteFailed) {
        (void)m_sidecar.TakeReport();
        return;
    }
    SidecarReport();
}

// A sidecar that cannot be used (another program's file of that name, a
// folder that refuses it) is told once; the recording goes on without it.
void CquillPath1_v1Dlg::SidecarReport() {
    if (std::optional<std::string> text = m_sidecar.TakeReport()) ReportError(text->c_str(), nullptr, MB_ICONEXCLAMATION);
}
