// What the main dialog and the replay show of a recording: the chart of X
// and Y, the trail and the markers drawn over the grid picture, the readout
// (period, cursor X and Y, target file), and the frame round them that both
// dialogs share (the about entry, the icons, the picture while iconic).
//
// Each dialog owns a view and forwards to it from its own handlers; neither
// dialog derives from the other, so a change to the live dialog's handlers
// cannot change the replay.
#pragma once

#include <cstddef>
#include <vector>

#include "app/common/marker_colour.h"
#include "app/common/period.h"
#include "app/common/sample_values.h"
#include "platform/win/dialog.h"

class COScopeCtrl;

namespace qp {

class RecordingView {
public:
    // The dialog outlives its view.
    explicit RecordingView(CDialog& dialog);
    ~RecordingView();
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    // --- the frame, from the dialog's handlers
    // OnInitDialog: the about entry at the end of the system menu, the
    // icons, the chart over its placeholder frame.
    void Create();
    // OnDestroy: the chart goes with the dialog.
    void Destroy();
    // OnSysCommand: true when nID was the about entry (the box has been shown).
    bool SystemCommand(UINT nID);
    // OnPaint: while iconic, paints the icon centred and returns true.
    bool PaintIconic();
    HCURSOR DragIcon() const { return reinterpret_cast<HCURSOR>(m_hAppIcon); }

    // --- the readout, exchanged with its edits by the dialog's data exchange
    void Exchange(CDataExchange* dx);
    UINT m_nPlotPeriod = kDefaultPeriodMs;  // the period edit
    double m_dCursorX = 0.0;
    double m_dCursorY = 0.0;
    CString m_strTargetLocation;

    // --- the chart: X red, Y green, in grid units
    COScopeCtrl* m_pScope = nullptr;
    // The values the chart keeps of its history (at least 1).
    size_t ChartHistory() const;
    // Many values in one scroll and one repaint, the picture as if each had
    // come alone.
    void AddToChart(const std::vector<SampleValues>& values);
    void AddToChart(double x, double y);

    // --- drawn straight onto the client area, over the grid
    void DrawMarker(MarkerColour colour, POINT center);
    // The trail: a piece from the last point to `to` (none after a new start).
    void StartTrail(POINT at) { m_ptTrail = at; }
    void ExtendTrail(POINT to);
    // A whole path, as its pieces one after the other would draw it.
    void DrawTrail(const std::vector<POINT>& points);

private:
    CDialog& m_dialog;
    HICON m_hAppIcon;
    POINT m_ptTrail{};
    std::vector<double> m_vChartValues;  // x and y side by side for the chart
};

}  // namespace qp
