// The main dialog: the input of the recording, which is the recorder's
// (recorder.h), and the failures it tells; what it shows of the recording
// is the display's (recording_display.h). Every failure is told once, after
// the recorder has settled its state (the sampler goes on under a box).
//
// Sections: start-up; painting and system commands; recording (apply
// button, right button, timer, mouse move); what the recorder tells;
// messages and the end; markers.
#include "app/ui/main_dialog.h"

#include <algorithm>
#include <string>

#include "app/ui/telling.h"
#include "app/ui/window_points.h"
#include "platform/backend/backend.h"
#include "platform/base/platform_text.h"
#include "platform/win/application.h"
#include "platform/win/display.h"
#include "platform/win/file_dialog.h"
#include "platform/win/sampling.h"
#include "res/resource_ids.h"

// The dialog's class keeps the name the tool was designed with; what it
// drives and shows is the tool's own.
using namespace qp;

namespace {

// A recording still running when the dialog goes away was ended by a quit
// request: a signal, or else the display going away (the only other source
// of one).
qp::StopReason QuitReason() {
    return backend::QuitSignalPending() ? qp::StopReason::Signal : qp::StopReason::DisplayLost;
}

// Posted at start-up: the command line's target is opened (and its recording
// started) once the window is up.
constexpr UINT kOpenCommandLineTarget = WM_USER + 1;

}  // namespace

CquillPath1_v1Dlg::CquillPath1_v1Dlg(Recorder& recorder, std::function<bool()> scriptConnected, CWnd* parent)
    : CDialog(IDD_QUILLPATH1_V1_DIALOG, parent), m_recorder(recorder), m_scriptConnected(std::move(scriptConnected)) {
    m_recorder.AddListener(this);
}

// The sampling source reads this window: it goes with it.
CquillPath1_v1Dlg::~CquillPath1_v1Dlg() {
    CloseTargetAtExit();
    m_recorder.RemoveListener(this);
    m_recorder.FollowWindow(nullptr);
    m_recorder.UseSource(nullptr);
}

void CquillPath1_v1Dlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    m_view.Exchange(dx);
}

BEGIN_MESSAGE_MAP(CquillPath1_v1Dlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_APPLY_SETTINGS, OnClickedApplySettings)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_BN_CLICKED(IDC_GO_ORIGIN, OnClickedGoOrigin)
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_BN_CLICKED(IDC_MARKER_RED, OnClickedMarkerRed)
    ON_BN_CLICKED(IDC_MARKER_GREEN, OnClickedMarkerGreen)
    ON_BN_CLICKED(IDC_MARKER_BLUE, OnClickedMarkerBlue)
    {WM_MOVE, 0, 0, AFX_THUNK(return self_->OnMove(wp_, lp_);)},
    {kOpenCommandLineTarget, 0, 0, AFX_THUNK(self_->OpenCommandLineTarget(); return 0;)},
END_MESSAGE_MAP()

// ------------------------------------------------------------------ start-up

BOOL CquillPath1_v1Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_view.Create();

    // The sampling thread's pointer readings follow the dialog's own window.
    m_recorder.UseSource(win::CreateSamplingSource(*this));
    m_recorder.FollowWindow([this] { return PlaceOf(*this); });
    // The hand-over keeps no more than the chart keeps of its history.
    m_recorder.SetHandOverLimit(m_view.ChartHistory());
    m_recorder.ApplyPeriod(kDefaultPeriodMs);
    ApplyCommandLine();
    if (m_whenUp) m_whenUp();
    return TRUE;
}

// The period as the edit and the apply button would set it, now; the target
// as a choice in the save dialog would, once the window is up (nothing is
// created or changed on disk by a run that ends before).
void CquillPath1_v1Dlg::ApplyCommandLine() {
    m_recorder.SetSidecarEnabled(m_options.sidecar);
    m_recorder.SetRealtime(m_options.realtime);
    m_bUnattended = m_options.record;
    if (m_options.periodMs) m_recorder.ApplyPeriod(*m_options.periodMs);
    if (m_options.output) PostMessage(kOpenCommandLineTarget);
}

// With --record the recording starts as soon as the target is open.
void CquillPath1_v1Dlg::OpenCommandLineTarget() {
    if (!m_options.output) return;
    OpenTarget(m_options.output->c_str());
    if (!m_options.record || m_recorder.State() != RecorderState::TargetReady) return;
    StartOptions start;
    start.lineLimit = static_cast<std::uint64_t>(std::max(0LL, m_options.durationLines));
    m_recorder.Start(start);
}

// ------------------------------------------------- painting, system commands

void CquillPath1_v1Dlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (!m_view.SystemCommand(nID)) CDialog::OnSysCommand(nID, lParam);
}

void CquillPath1_v1Dlg::OnPaint() {
    if (!m_view.PaintIconic()) CDialog::OnPaint();
}

HCURSOR CquillPath1_v1Dlg::OnQueryDragIcon() { return m_view.DragIcon(); }

void CquillPath1_v1Dlg::OnDestroy() {
    // The lines up to this moment are written; the chart gets them too.
    if (m_recorder.State() == RecorderState::Recording) m_recorder.Stop(QuitReason(), AfterStop::KeepTarget);
    CDialog::OnDestroy();
    m_view.Destroy();
}

void CquillPath1_v1Dlg::OnClickedGoOrigin() {}

// ----------------------------------------------------------------- recording

void CquillPath1_v1Dlg::OnClickedApplySettings() {
    // A refused period is reported and leaves the field at the period in
    // force, which stays; the handler goes on to the save dialog.
    m_view.m_nPlotPeriod = m_display.AppliedPeriod();
    UpdateData(TRUE);
    m_recorder.ApplyPeriod(m_view.m_nPlotPeriod);

    CFileDialog dialog(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|");
    dialog.GetOFN().nFilterIndex = 2;
    if (dialog.DoModal() != IDOK) return;

    // The Linux separator; at the root this gives "//name", which works.
    OpenTarget(dialog.GetFolderPath() + "/" + dialog.GetFileName());
}

// The recorder opens the target (a recording running goes on into it; the
// edit shows what it tells); whatever failed is told in one message.
void CquillPath1_v1Dlg::OpenTarget(const CString& path) {
    const TargetChoice choice = m_recorder.ChooseTarget(path.GetString());
    CString failures;
    if (choice.oldClose) failures = choice.oldClose->Message();
    if (choice.open) {
        if (!failures.IsEmpty()) failures += "\n\n";
        failures += choice.open->Message();
    }
    if (!failures.IsEmpty()) ReportError(failures);
}

void CquillPath1_v1Dlg::OnRButtonDown(UINT nFlags, CPoint point) {
    if (m_recorder.State() == RecorderState::NoTarget) {
        ReportError("Please specify the target file name.", "Target file name missing", 0);
        return;
    }
    SetCapture();
    if (m_recorder.State() == RecorderState::TargetReady) {
        m_display.SetRightPress(point);
        m_recorder.Start();
        m_display.SetRightPress(std::nullopt);
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // The file is closed whatever this says: No target either way.
        const SampleWriter::Error e = m_recorder.Stop(qp::StopReason::RightButton, AfterStop::ReleaseTarget);
        if (e) ReportError(e->Message());
        // An unattended recording stopped by hand ends the tool as well.
        else if (m_bUnattended) EndUnattended(false);
    }
    CDialog::OnRButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnRButtonUp(UINT nFlags, CPoint point) {
    ReleaseCapture();
    CDialog::OnRButtonUp(nFlags, point);
}

// Timer 1000 does not sample (the recorder's thread does): it hands what was
// written to the chart, at the pace RecordingDisplay sets, and lets the recorder
// take up what its sampler found by itself.
void CquillPath1_v1Dlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kSamplingTimer) {
        m_display.FeedChart();
        m_recorder.Poll();
    }
    CDialog::OnTimer(nIDEvent);
}

void CquillPath1_v1Dlg::OnMouseMove(UINT nFlags, CPoint point) {
    m_display.ShowPointer(DevicePoint(*this, point), win::DisplayScale());
    if (m_recorder.State() == RecorderState::Recording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        m_view.ExtendTrail(point);
        CDialog::OnMouseMove(nFlags, point);
    }
}

LRESULT CquillPath1_v1Dlg::OnMove(WPARAM, LPARAM) {
    m_recorder.WindowMoved();
    return 0;
}

// ------------------------------------------------- what the recorder tells

// A note ends nothing (the recording goes on without its sidecar): a
// message box, or unattended one warning on stderr.
void CquillPath1_v1Dlg::OnRecorderNote(const std::string& text) {
    if (m_bUnattended) return TellOnStderr("warning: ", text.c_str());
    ReportError(text.c_str(), nullptr, MB_ICONEXCLAMATION);
}

// A recording that ended by itself (the display has fed the chart): a lost
// display ends the tool as it always does (the file keeps its lines); one of
// fixed length ends the unattended run (--record); a failed write is told
// once, with the lines the file holds, and the tool stays usable.
void CquillPath1_v1Dlg::OnRecordingEnded(const RecordingEnd& end) {
    if (end.reason == qp::StopReason::DisplayLost) return PostQuitMessage(0);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (end.reason == qp::StopReason::Duration) {
        // A script's trial of fixed length leaves the tool running.
        if (end.error) ReportError(end.error->Message());
        else if (m_bUnattended) EndUnattended(false);
        return;
    }
    if (!end.error) return;
    CString text = end.error->Message();
    text += "\n";
    text += ptext::RecordingStopped(static_cast<unsigned long long>(end.fileLines)).c_str();
    ReportError(text);
}

// ------------------------------------------------------ messages and the end

// Every message of the dialog goes through here: a message box while the
// dialog is on screen, one line on stderr once it has gone.
void CquillPath1_v1Dlg::ReportError(const CString& text, const char* caption, UINT icon) {
    // An unattended run waits for nobody: the message goes to stderr, a
    // recording still running stops with its lines, the tool ends with 1.
    const bool unattended = m_bUnattended && IsWindow(GetSafeHwnd());
    if (unattended) StopWithTheDialog();
    // Nor does a script driving the tool: the message goes to stderr (and in
    // the reply or notice that concerns it), and the tool goes on.
    const bool scripted = m_scriptConnected && m_scriptConnected();
    if (IsWindow(GetSafeHwnd()) && !unattended && !scripted) return TellInBox(*this, text, caption, icon);
    TellOnStderr("", text);
    if (unattended) EndUnattended(true);
}

// An unattended run ends by itself: well when the recording ran its course
// or was stopped by hand, failed after a failure. The application gives the
// exit status from what the dialog says once it has ended.
void CquillPath1_v1Dlg::EndUnattended(bool failed) {
    if (!failed) return EndDialog(IDOK);
    m_bUnattendedFailed = true;
    PostQuitMessage(1);
}

// "Close", Enter, Escape and the close box end the dialog here; a recording
// running ends with it, and the target closes when the program ends.
void CquillPath1_v1Dlg::OnOK() {
    CDialog::OnOK();
    if (m_bEnded) StopWithTheDialog();
}

void CquillPath1_v1Dlg::OnCancel() {
    CDialog::OnCancel();
    StopWithTheDialog();
}

void CquillPath1_v1Dlg::StopWithTheDialog() {
    if (m_recorder.State() == RecorderState::Recording) m_recorder.Stop(StopReason::Closed, AfterStop::KeepTarget);
}

// The dialog has ended: the lines up to now are written, then the target
// closes.
bool CquillPath1_v1Dlg::CloseTargetAtExit() {
    const SampleWriter::Error e = m_recorder.Stop(QuitReason(), AfterStop::ReleaseTarget);
    if (e) ReportError(e->Message());
    return !e;
}

// ------------------------------------------------------------------- markers

void CquillPath1_v1Dlg::OnClickedMarkerRed() { m_markerColour = MarkerColour::Red; }
void CquillPath1_v1Dlg::OnClickedMarkerGreen() { m_markerColour = MarkerColour::Green; }
void CquillPath1_v1Dlg::OnClickedMarkerBlue() { m_markerColour = MarkerColour::Blue; }

// A click past the file's markers places nothing and is told as a note is.
void CquillPath1_v1Dlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!m_recorder.PlaceMarker(m_markerColour, DevicePoint(*this, point), win::DisplayScale()))
        OnRecorderNote(MarkersFullText());
    CDialog::OnLButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }
