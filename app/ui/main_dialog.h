// The main dialog: grid picture, chart, period, cursor readout, target file.
// It shows (through its view, recording_view.h, which the replay shares)
// and forwards input; the recording itself is the recorder's (recorder.h),
// which the dialog drives with the right button, the apply button, the
// colour buttons and the command line.
#pragma once

#include <vector>

#include "app/cli/command_line.h"
#include "app/common/marker_colour.h"
#include "app/control/control_channel.h"
#include "app/recording/recorder.h"
#include "app/ui/recording_view.h"
#include "platform/win/dialog.h"

class CquillPath1_v1Dlg : public CDialog, private qp::RecorderListener, public qp::ControlHost {
public:
    explicit CquillPath1_v1Dlg(CWnd* parent = nullptr);
    ~CquillPath1_v1Dlg() override;

    // The recording this dialog drives, and what it shows of it.
    qp::Recorder& Recording() { return m_recorder; }
    qp::RecordingView& View() { return m_view; }

    // The command line's recording options; called before the dialog runs.
    // With --record the tool runs unattended: it starts recording at once,
    // ends by itself, and tells every failure on stderr instead of a box.
    void SetCommandLine(const qp::CommandLineOptions& options) { m_options = options; }
    // Whether an unattended run ended with a failure.
    bool UnattendedRunFailed() const { return m_bUnattendedFailed; }
    // The control channel (--control), started once the dialog is up; while
    // a client is connected failures go to stderr. Null without one.
    void SetControlChannel(qp::ControlChannel* channel) { m_pChannel = channel; }

    // Once the dialog has ended: ends a recording still running, closes the
    // target still open. A failure goes to stderr in one line; false then.
    bool CloseTargetAtExit();

    // The period edit's value when last applied (the edit shows it again
    // when the mouse moves).
    UINT m_nAppliedPeriod = qp::kDefaultPeriodMs;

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

private:
    void ApplyCommandLine();
    void OpenCommandLineTarget();
    void OpenTarget(const CString& path);
    void FeedChart();
    qp::WindowPlace Place();
    POINT DevicePoint(CPoint point) const;
    void ReportError(const CString& text, const char* caption = nullptr, UINT icon = MB_ICONSTOP);
    void EndUnattended(bool failed);
    void StopWithTheDialog();

    // What the control channel asks of the window (ControlHost).
    bool DialogOpen() override;
    int ApplyPeriod(std::uint32_t ms) override;
    qp::TargetChoice ChooseTarget(const std::string& path) override;
    qp::StartResult StartRecording(const qp::StartOptions& options) override;
    SIZE ClientSize() override;
    qp::MarkerColour ChosenColour() override { return m_markerColour; }
    std::int64_t PlaceMarker(qp::MarkerColour colour, POINT clientPixel) override;
    void Close() override;

    // What the recorder tells (RecorderListener).
    void OnRecorderNote(const std::string& text) override;
    void OnRecordingEnded(const qp::RecordingEnd& end) override;
    void OnPeriodApplied(int periodMs) override;

    qp::MarkerColour m_markerColour = qp::MarkerColour::White;
    qp::CommandLineOptions m_options;
    bool m_bUnattended = false;
    bool m_bUnattendedFailed = false;
    qp::ControlChannel* m_pChannel = nullptr;
    int m_channelWake = 0;  // the wake handler that serves the channel
    std::vector<qp::SampleValues> m_vTaken;  // reused by FeedChart
    qp::RecordingView m_view{*this};
    qp::Recorder m_recorder;
};
