#include "app/ui/recording_display.h"

#include <algorithm>
#include <cmath>

#include "app/common/grid_units.h"
#include "app/ui/telling.h"
#include "app/ui/window_points.h"
#include "platform/backend/backend.h"
#include "res/resource_ids.h"

namespace qp {

RecordingDisplay::RecordingDisplay(CDialog& dialog, RecordingView& view, Recorder& recorder)
    : m_dialog(dialog), m_view(view), m_recorder(recorder) {
    m_recorder.AddListener(this);
}

RecordingDisplay::~RecordingDisplay() { m_recorder.RemoveListener(this); }

void RecordingDisplay::FeedChart() {
    m_taken.clear();
    // Values dropped from a full hand-over are older than every value taken,
    // and it holds as many as the chart's history: the chart ends as if it
    // had taken them all.
    m_recorder.Take(m_taken);
    m_view.AddToChart(m_taken);
}

void RecordingDisplay::ShowPointer(POINT device, int scale) {
    m_view.m_dCursorX = GridX(device.x, scale);
    m_view.m_dCursorY = GridY(device.y, scale);
    m_view.m_nPlotPeriod = m_appliedPeriod;
    if (m_recorder.State() != RecorderState::NoTarget) m_dialog.UpdateData(FALSE);
}

// The hand-over timer ticks every whole number of periods that lasts at
// least one display frame and at least 1/kChartRateHz s, so the chart is fed
// and painted at most once a frame and at most kChartRateHz times a second.
// A chart scrolls its whole plot on every paint: each one costs the same
// whatever the period, and past that rate more of them are CPU spent on
// motion the eye does not resolve (at 1 ms a trace crosses the plot in
// about 0.6 s). The trail and the readout follow the pointer's own motion,
// once a display frame.
void RecordingDisplay::OnPeriodApplied(int periodMs) {
    const double frameMs = std::max(1000.0 / backend::Current().FrameRateHz(), 1000.0 / kChartRateHz);
    const double periods = std::max(1.0, std::ceil(frameMs / periodMs));
    m_dialog.SetTimer(kSamplingTimer,
                      static_cast<UINT>(std::min(periods * periodMs, double(Recorder::kMaxPeriodMs))), nullptr);
    m_view.m_nPlotPeriod = m_appliedPeriod = static_cast<UINT>(periodMs);
    m_dialog.UpdateData(FALSE);
}

void RecordingDisplay::OnTargetChosen(const std::string& path, bool opened) {
    FeedChart();
    if (!opened) SetCursor(LoadCursor(nullptr, IDC_ARROW));
    m_view.m_strTargetLocation = opened ? CString(path.c_str()) : CString();
    m_dialog.UpdateData(FALSE);
}

// Said once, on stderr: nothing is wrong, and no box should wait for it.
void RecordingDisplay::OnHalfLineEnded(const std::string& text) { TellOnStderr("note: ", text.c_str()); }

void RecordingDisplay::OnRecordingStarted(const RecordingRecord&) {
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    m_view.StartTrail(m_rightPress.value_or(PointerInClient(m_dialog)));
}

// At the logical pixel that holds the marker's device pixel: where its
// click landed.
void RecordingDisplay::OnMarkerPlaced(MarkerColour colour, POINT clientPixel, int scale) {
    const int s = std::max(scale, 1);
    m_view.DrawMarker(colour, POINT{LogicalPixel(clientPixel.x, s), LogicalPixel(clientPixel.y, s)});
}

}  // namespace qp
