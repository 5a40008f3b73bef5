// The main dialog: grid picture, chart, period, cursor readout, target file,
// and the recording driven by the right mouse button and the sampling timer.
#pragma once

#include <memory>
#include <vector>

#include "app/grid_units.h"
#include "app/command_line.h"
#include "app/sampler.h"
#include "app/sidecar.h"
#include "platform/file/sample_writer.h"
#include "platform/win/dialog.h"

class COScopeCtrl;


class CquillPath1_v1Dlg : public CDialog {
public:
    explicit CquillPath1_v1Dlg(CWnd* parent = nullptr);
    ~CquillPath1_v1Dlg() override;

    HICON m_hAppIcon;
    COScopeCtrl* m_pScope = nullptr;
    POINT m_ptCursor{};
    RECT m_rectScope{};
    CString m_strTargetPath;
    SampleWriter m_fileTarget;  // every line reaches the file in its tick
    UINT m_nPlotPeriod = 50;
    UINT m_nAppliedPeriod = 50;
    double m_dCursorX = 0.0;
    double m_dCursorY = 0.0;
    POINT m_ptTrail{};
    bool m_bRecording = false;
    int m_nMarkerColor = 0;
    bool m_bTargetChosen = false;
    CString m_strTargetLocation;

    // Why the last recording into a file ended, in the sidecar's terms.
    using StopReason = qp::StopReason;
    StopReason m_stopReason = StopReason::RightButton;

    // Once the dialog has ended: ends a recording still running, closes the
    // target still open. A failure goes to stderr in one line; false then.
    bool CloseTargetAtExit();

    // --- sampling on a thread of its own (sampler.h). The sampler writes to
    // m_fileTarget while recording; the interface thread touches the file
    // only while the sampler is stopped. Declared after the file, so the
    // sampler ends before the file closes.
    std::unique_ptr<backend::SamplingSource> m_pSamplingSource;
    std::unique_ptr<Sampler> m_pSampler;
    double m_dPeriodAnchor = 0;     // when the period in force was applied (ms)
    UINT m_nSamplingPeriod = 50;    // the period in force, clamped (ms)
    SamplingRecord m_lastRecording;  // the record of the recording last ended

    // --- the sidecar beside the target (sidecar.h): one entry per recording,
    // every marker. Saved at the start and end of a recording, for each
    // marker and every few seconds while recording, on this thread.
    qp::SidecarJournal m_sidecar;

    // The command line's recording options; called before the dialog runs.
    // With --record the tool runs unattended: it starts recording at once,
    // ends by itself, and tells every failure on stderr instead of a box.
    void SetCommandLine(const CommandLineOptions& options) { m_options = options; }
    // 1 once an unattended run has failed: the program's exit status.
    int ExitCode() const { return m_nExitCode; }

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

    DECLARE_MESSAGE_MAP()

private:
    void CreateScope();
    void OpenTarget(const CString& path);
    void RecordingEnded(StopReason why);
    void StopOnWriteFailure(const SampleFileError& error);
    void ReportError(const CString& text, const char* caption = nullptr, UINT icon = MB_ICONSTOP);

    // Sampling (main_dialog_sampling.cpp).
    LRESULT OnMove(WPARAM wParam, LPARAM lParam);
    void PublishClientOrigin();
    double ClockMs() const;  // the backend's clock, as the sampler sees it
    void ApplySamplingPeriod(UINT period);
    void StartSampling(double startAfterMs);
    void StopSampling(double stopAtMs);
    void FeedChart();
    void OnSamplingEnded();
    std::vector<SampleValues> m_vTaken;  // reused by FeedChart
    std::vector<double> m_vChartValues;  // the same, x and y side by side for the chart

    // Sidecar and command line (main_dialog_sidecar.cpp).
    void ApplyCommandLine();
    void SidecarTargetOpened();
    void SidecarRecordingStarted();
    void SidecarRecordingEnded(StopReason why);
    void SidecarSaveWhileRecording(bool force);
    void SidecarSendRuns(const SamplingRecord& record, bool all);
    void SidecarReport();
    void SidecarMarkerPlaced(POINT point);
    void EndUnattended(int exitCode);
    CommandLineOptions m_options;
    bool m_bUnattended = false;
    int m_nExitCode = 0;
    double m_dLastSidecarSaveMs = 0;
    size_t m_nLateRunsSent = 0;
    size_t m_nSkipsSent = 0;
};
