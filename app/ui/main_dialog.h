// The main dialog: grid picture, chart, period, cursor readout, target file.
// The recording is the recorder's (recorder.h), which the dialog drives with
// the right button, the apply button, the colour buttons and the command
// line; what it did, whoever asked, the display shows (recording_display.h).
#pragma once

#include <functional>

#include "app/cli/command_line.h"
#include "app/common/marker_colour.h"
#include "app/recording/recorder.h"
#include "app/ui/recording_display.h"
#include "platform/win/dialog.h"

class CquillPath1_v1Dlg : public CDialog, private qp::RecorderListener {
public:
    // The recorder outlives the dialog. `scriptConnected` tells whether a
    // script drives the tool: failures then go to stderr (and the script's
    // replies), never into a box that waits for a person.
    explicit CquillPath1_v1Dlg(qp::Recorder& recorder, std::function<bool()> scriptConnected = {},
                               CWnd* parent = nullptr);
    ~CquillPath1_v1Dlg() override;

    qp::RecordingView& View() { return m_view; }

    // Before the dialog runs. With --record the tool runs unattended: it
    // records at once, ends by itself, tells every failure on stderr.
    void SetCommandLine(const qp::CommandLineOptions& options) { m_options = options; }
    // Called once the dialog is up (its window made, the command line applied).
    void WhenUp(std::function<void()> up) { m_whenUp = std::move(up); }
    // Whether an unattended run ended with a failure.
    bool UnattendedRunFailed() const { return m_bUnattendedFailed; }

    // Once the dialog has ended: ends a recording still running, closes the
    // target still open. A failure goes to stderr in one line; false then.
    bool CloseTargetAtExit();

    qp::MarkerColour ChosenColour() const { return m_markerColour; }  // for markers of other drivers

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
    void ReportError(const CString& text, const char* caption = nullptr, UINT icon = MB_ICONSTOP);
    void EndUnattended(bool failed);
    void StopWithTheDialog();

    // What the recorder tells (RecorderListener).
    void OnRecorderNote(const std::string& text) override;
    void OnRecordingEnded(const qp::RecordingEnd& end) override;

    qp::Recorder& m_recorder;
    std::function<bool()> m_scriptConnected;
    std::function<void()> m_whenUp;
    qp::MarkerColour m_markerColour = qp::MarkerColour::White;
    qp::CommandLineOptions m_options;
    bool m_bUnattended = false;
    bool m_bUnattendedFailed = false;
    qp::RecordingView m_view{*this};
    qp::RecordingDisplay m_display{*this, m_view, m_recorder};
};
