// The main dialog's side of the sampler: the period in force, starting and
// stopping the sampling thread with the recording, the client origin it
// maps with, and the hand-over of the written values to the chart.
//
// Who does what:
//   sampling thread   pointer query, line written, value queued (sampler.cpp)
//   this thread       chart, readout, trail; takes the queued values when
//                     timer 1000 ticks: every whole number of periods that
//                     lasts at least one display frame, so the chart is fed
//                     and painted at most once a frame
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <string_view>

#include "app/main_dialog.h"
#include "res/resource_ids.h"
#include "platform/backend/backend.h"
#include "scope/oscope_ctrl.h"

namespace {

constexpr double kMaxPeriodMs = 2147483647.0;

}  // namespace

double CquillPath1_v1Dlg::ClockMs() const { return m_pSamplingSource ? m_pSamplingSource->NowMs() : 0.0; }

// The period takes effect now: deadlines fall on now + whole periods, so the
// apply button sets the phase of the ticks as well as their spacing. The
// period is kept within 1 ms to 2^31 - 1 ms, the range a timer accepts.
void CquillPath1_v1Dlg::ApplySamplingPeriod(UINT period) {
    const double now = ClockMs();
    const bool restart = m_bRecording && m_pSampler && m_pSampler->Running() && !m_pSampler->Ended();
    if (restart) StopSampling(now);

    m_nSamplingPeriod = static_cast<UINT>(std::clamp(static_cast<double>(period), 1.0, kMaxPeriodMs));
    m_dPeriodAnchor = now;
    const double frameMs = 1000.0 / backend::Current().FrameRateHz();
    const double periods = std::max(1.0, std::ceil(frameMs / m_nSamplingPeriod));
    SetTimer(kSamplingTimer, static_cast<UINT>(std::min(periods * m_nSamplingPeriod, kMaxPeriodMs)), nullptr);

    // An entry of the sidecar has one period: a new one begins here.
    if (restart) {
        RecordingEnded(StopReason::PeriodChanged);
        StartSampling(now);
    }
}

void CquillPath1_v1Dlg::StartSampling(double startAfterMs) {
    if (!m_pSampler || !m_fileTarget.IsOpen()) return;
    PublishClientOrigin();
    // The queue keeps no more than the chart keeps of its history.
    const size_t queueLimit = m_pScope ? static_cast<size_t>(std::max(m_pScope->m_nHistoryLimit, 1)) : 1;
    m_pSampler->Start(
        [this](const CString& line) -> int {
            // The writer ends the line itself (CR LF).
            std::string_view text(line.GetString(), static_cast<size_t>(line.GetLength()));
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            try {
                const SampleWriter::Error e = m_fileTarget.WriteLine(text);
                return e ? (e->osError != 0 ? e->osError : EIO) : 0;
            } catch (const std::bad_alloc&) {
                return ENOMEM;
            }
        },
        m_dPeriodAnchor, m_nSamplingPeriod, startAfterMs, queueLimit);
    SidecarRecordingStarted();
}

// The lines up to stopAtMs are written when this returns, and the chart has
// every one of them.
void CquillPath1_v1Dlg::StopSampling(double stopAtMs) {
    if (!m_pSampler || !m_pSampler->Running()) return;
    m_lastRecording = m_pSampler->Stop(stopAtMs);
    FeedChart();
}

void CquillPath1_v1Dlg::FeedChart() {
    if (!m_pSampler) return;
    m_vTaken.clear();
    // Values dropped from a full queue are older than every value taken, and
    // the queue holds as many as the chart's history: the chart ends as if it
    // had taken them all.
    m_pSampler->Take(m_vTaken);
    if (!m_pScope || m_vTaken.empty()) return;
    // One scroll and one repaint for all of them, the picture as if each had
    // come alone.
    m_vChartValues.clear();
    for (const SampleValues& v : m_vTaken) {
        m_vChartValues.push_back(v.x);
        m_vChartValues.push_back(v.y);
    }
    m_pScope->AddSamplesBatch(m_vChartValues.data(), static_cast<int>(m_vTaken.size()), true, true, true);
}

// The sampling thread ended by itself: a write failed, or the display went.
void CquillPath1_v1Dlg::OnSamplingEnded() {
    m_lastRecording = m_pSampler->Stop(ClockMs());
    FeedChart();
    if (m_lastRecording.end == SamplingEnd::DisplayLost) {
        // The way a lost display always ends the tool: the file keeps its lines.
        PostQuitMessage(0);
        return;
    }
    if (m_lastRecording.end == SamplingEnd::LineLimit && m_bRecording) {
        // A recording of fixed length has written its last line: it ends, and
        // the tool with it.
        m_bRecording = false;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        RecordingEnded(StopReason::Duration);
        m_bTargetChosen = false;
        SampleWriter::Error e = m_fileTarget.Close();
        m_sidecar.Close();
        if (e) {
            ReportError(e->Message());
            return;
        }
        EndUnattended(0);
        return;
    }
    if (m_lastRecording.end != SamplingEnd::WriteFailed || !m_bRecording) return;
    StopOnWriteFailure(SampleFileError::FromErrno(m_lastRecording.error, m_fileTarget.Path()));
}

// The sampler maps the pointer with the client origin of the moment: the
// dialog's place as its pointer reading gives it (a move the window manager
// has not told of yet included) plus the client area's offset in the dialog,
// or, from a source that cannot tell, the origin published here.
void CquillPath1_v1Dlg::PublishClientOrigin() {
    if (!m_pSampler) return;
    POINT origin{0, 0};
    ClientToScreen(&origin);
    CRect window;
    GetWindowRect(&window);
    m_pSampler->PublishClientOrigin(origin, window.TopLeft());
}

LRESULT CquillPath1_v1Dlg::OnMove(WPARAM, LPARAM) {
    PublishClientOrigin();
    return 0;
}
