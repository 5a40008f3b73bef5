// The main dialog: grid picture, chart, period, cursor readout, target file.
// It shows and forwards input; the recording itself is the recorder's
// (recorder.h), which the dialog drives with the right button, the apply
// button, the colour buttons and the command line.
#pragma once

#include <vector>

#include "app/command_line.h"
#include "app/marker_colour.h"
#include "app/recorder.h"
#include "platform/win/dialog.h"

class COScopeCtrl;

class CquillPath1_v1Dlg : public CDialog, private RecorderListener {
public:
    explicit CquillPath1_v1Dlg(CWnd* parent = nullptr);
    ~CquillPath1_v1Dlg() override;

    // The recording this dialog drives.
    Recorder& Recording() { return m_recorder; }

    // The command line's recording options; called before the dialog runs.
    // With --record the tool runs unattended: it starts recording at once,
    // ends by itself, and tells every failure on stderr instead of a box.
    void SetCommandLine(const CommandLineOptions& options) { m_options = options; }
    // Whether an unattended run ended with a failure.
    bool UnattendedRunFailed() const { return m_bUnattendedFailed; }

    // Once the dialog has ended: ends a recording still running, closes the
    // target still open. A failure goes to stderr in one line; false then.
    bool CloseTargetAtExit();

    // What the controls show (data exchange) and the chart.
    HICON m_hAppIcon;
    COScopeCtrl* m_pScope = nullptr;
    UINT m_nPlotPeriod = 50;     // the period edit
    UINT m_nAppliedPeriod = 50;  // the period edit's value when last applied
    double m_dCursorX = 0.0;
    double m_dCursorY = 0.0;
    CString m_strTargetLocation;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnClickedApplySettings();
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnClickedGoOrigin();
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnClickedMarkerRed();
    void OnClickedMarkerGreen();
    void OnClickedMarkerBlue();
    LRESULT OnMove(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

    RECT m_rectScope{};
    POINT m_ptTrail{};

private:
    void CreateScope();
    void ApplyCommandLine();
    void OpenCommandLineTarget();
    void OpenTarget(const CString& path);
    void FeedChart();
    WindowPlace Place();
    void ReportError(const CString& text, const char* caption = nullptr, UINT icon = MB_ICONSTOP);
    void EndUnattended(bool failed);
    void StopWithTheDialog();

    // What the recorder tells (RecorderListener).
    void OnRecorderNote(const std::string& text) override;
    void OnRecordingEnded(const RecordingEnd& end) override;
    void OnPeriodApplied(int periodMs) override;

    MarkerColour m_markerColour = MarkerColour::White;
    CommandLineOptions m_options;
    bool m_bUnattended = false;
    bool m_bUnattendedFailed = false;
    std::vector<SampleValues> m_vTaken;  // reused by FeedChart
    std::vector<double> m_vChartValues;  // the same, x and y side by side for the chart
    Recorder m_recorder;
};
