// The main dialog: the view and the input of the recording, which is the
// recorder's (recorder.h: its states, where a recording starts and ends).
//
// Sections: construction and data exchange; start-up (system menu, icons,
// chart, recorder, command line); painting and system commands; recording
// (apply button, right button, timer, mouse move); what the recorder tells;
// messages and the end; markers (colour buttons, left button).
//
// The dialog shows the cross cursor while recording, the readout while a
// target is chosen, the written values in the chart at most once a display
// frame (timer 1000), and every failure once, after the recorder has
// settled its state (the sampler goes on under a message box).
#include "app/ui/main_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/common/grid_units.h"
#include "app/common/one_line.h"
#include "app/common/version.h"
#include "platform/backend/backend.h"
#include "platform/base/platform_text.h"
#include "platform/win/application.h"
#include "platform/win/display.h"
#include "platform/win/file_dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/sampling.h"
#include "platform/win/wake.h"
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

// A message as one line on stderr, its line breaks made spaces.
void ToStderr(const char* prefix, const CString& text) {
    std::fprintf(stderr, QP_PROGRAM_NAME ": %s%s\n", prefix, OneLine(text.GetString()).c_str());
}

}  // namespace

CquillPath1_v1Dlg::CquillPath1_v1Dlg(CWnd* parent) : CDialog(IDD_QUILLPATH1_V1_DIALOG, parent) {
    m_recorder.AddListener(this);
}

CquillPath1_v1Dlg::~CquillPath1_v1Dlg() {
    if (m_channelWake) win::RemoveWakeHandler(m_channelWake);
    CloseTargetAtExit();
    m_recorder.RemoveListener(this);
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
    m_recorder.FollowWindow([this] { return Place(); });
    // The hand-over keeps no more than the chart keeps of its history.
    m_recorder.SetHandOverLimit(m_view.ChartHistory());
    m_recorder.ApplyPeriod(kDefaultPeriodMs);
    ApplyCommandLine();
    // The channel's requests are answered on this thread: its listener
    // wakes it, and the wake-up serves them.
    if (m_pChannel && !m_channelWake) {
        m_channelWake = win::AddWakeHandler([this] {
            if (m_pChannel) m_pChannel->Serve();
        });
        m_pChannel->Start(win::InterfaceWaker());
    }
    return TRUE;
}

// The period as the edit and the apply button would set it, now; the target
// as a choice in the save dialog would, once the window is up (nothing is
// created or changed on disk by a run that ends before).
void CquillPath1_v1Dlg::ApplyCommandLine() {
    m_recorder.SetSidecarEnabled(m_options.sidecar);
    m_recorder.SetRealtime(m_options.realtime);
    m_bUnattended = m_options.record;
    if (m_options.periodMs) {
        m_view.m_nPlotPeriod = m_nAppliedPeriod = static_cast<UINT>(*m_options.periodMs);
        m_recorder.ApplyPeriod(m_nAppliedPeriod);
        UpdateData(FALSE);
    }
    if (m_options.output) PostMessage(kOpenCommandLineTarget);
}

// With --record the recording starts as soon as the target is open.
void CquillPath1_v1Dlg::OpenCommandLineTarget() {
    if (!m_options.output) return;
    m_view.m_strTargetLocation = m_options.output->c_str();
    UpdateData(FALSE);
    OpenTarget(m_view.m_strTargetLocation);
    if (!m_options.record || m_recorder.State() != RecorderState::TargetReady) return;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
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
    FeedChart();
    CDialog::OnDestroy();
    m_view.Destroy();
}

void CquillPath1_v1Dlg::OnClickedGoOrigin() {}

// ----------------------------------------------------------------- recording

void CquillPath1_v1Dlg::OnClickedApplySettings() {
    // A refused period has been reported and leaves the field as it was, so
    // the period in force stays (the field starts from it, whatever an
    // earlier exchange left there); the handler goes on to the save dialog.
    m_view.m_nPlotPeriod = m_nAppliedPeriod;
    UpdateData(TRUE);
    m_recorder.ApplyPeriod(m_view.m_nPlotPeriod);
    m_nAppliedPeriod = m_view.m_nPlotPeriod;

    CFileDialog dialog(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|");
    dialog.GetOFN().nFilterIndex = 2;
    if (dialog.DoModal() != IDOK) return;

    // The Linux separator; at the root this gives "//name", which works.
    m_view.m_strTargetLocation = dialog.GetFolderPath() + "/" + dialog.GetFileName();
    UpdateData(FALSE);
    OpenTarget(m_view.m_strTargetLocation);
}

// The recorder opens the target (a recording running goes on into it);
// whatever failed is told in one message once the state is settled.
void CquillPath1_v1Dlg::OpenTarget(const CString& path) {
    const bool recording = m_recorder.State() == RecorderState::Recording;
    const TargetChoice choice = m_recorder.ChooseTarget(path.GetString());
    FeedChart();
    CString failures;
    if (choice.oldClose) failures = choice.oldClose->Message();
    if (choice.open) {
        if (recording) SetCursor(LoadCursor(nullptr, IDC_ARROW));
        m_view.m_strTargetLocation.Empty();
        UpdateData(FALSE);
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
    m_view.StartTrail(point);
    if (m_recorder.State() == RecorderState::TargetReady) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        m_recorder.Start();
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // The file is closed whatever this says: No target either way.
        const SampleWriter::Error e = m_recorder.Stop(qp::StopReason::RightButton, AfterStop::ReleaseTarget);
        FeedChart();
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
// written to the chart, at most once a display frame, and lets the recorder
// take up what its sampler found by itself.
void CquillPath1_v1Dlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kSamplingTimer) {
        FeedChart();
        m_recorder.Poll();
    }
    CDialog::OnTimer(nIDEvent);
}

void CquillPath1_v1Dlg::FeedChart() {
    m_vTaken.clear();
    // Values dropped from a full hand-over are older than every value taken,
    // and it holds as many as the chart's history: the chart ends as if it
    // had taken them all.
    m_recorder.Take(m_vTaken);
    m_view.AddToChart(m_vTaken);
}

// The point of the mouse message being handled in device pixels of the
// client area: the pointer's own device pixel when it lies in the message's
// logical pixel (as it does for real input), else that pixel's top-left.
POINT CquillPath1_v1Dlg::DevicePoint(CPoint point) const {
    const int s = win::DisplayScale();
    const POINT device = win::MessagePointInDevicePixels(*this);
    if (qp::LogicalPixel(device.x, s) == point.x && qp::LogicalPixel(device.y, s) == point.y) return device;
    return POINT{point.x * s, point.y * s};
}

void CquillPath1_v1Dlg::OnMouseMove(UINT nFlags, CPoint point) {
    const POINT device = DevicePoint(point);
    m_view.m_dCursorX = GridX(device.x, win::DisplayScale());
    m_view.m_dCursorY = GridY(device.y, win::DisplayScale());
    m_view.m_nPlotPeriod = m_nAppliedPeriod;
    if (m_recorder.State() != RecorderState::NoTarget) UpdateData(FALSE);

    if (m_recorder.State() == RecorderState::Recording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        m_view.ExtendTrail(point);
        CDialog::OnMouseMove(nFlags, point);
    }
}

// The sampler maps the pointer with the client origin of the moment: the
// dialog's place as its pointer reading gives it (a move the window manager
// has not told of yet included) plus the client area's offset in the dialog,
// or, from a source that cannot tell, the origin given here.
WindowPlace CquillPath1_v1Dlg::Place() {
    WindowPlace place;
    place.clientOrigin = win::ClientOriginInDevicePixels(*this);
    place.windowOrigin = win::WindowOriginInDevicePixels(*this);
    place.screen = win::DeviceScreenSize();
    place.scale = win::DisplayScale();
    return place;
}

LRESULT CquillPath1_v1Dlg::OnMove(WPARAM, LPARAM) {
    m_recorder.WindowMoved();
    return 0;
}

// ------------------------------------------------- what the recorder tells

// The hand-over timer ticks every whole number of periods that lasts at
// least one display frame, so the chart is fed and painted at most once a
// frame.
void CquillPath1_v1Dlg::OnPeriodApplied(int periodMs) {
    const double frameMs = 1000.0 / backend::Current().FrameRateHz();
    const double periods = std::max(1.0, std::ceil(frameMs / periodMs));
    SetTimer(kSamplingTimer, static_cast<UINT>(std::min(periods * periodMs, double(Recorder::kMaxPeriodMs))),
             nullptr);
}

// A note ends nothing (the recording goes on without its sidecar): a
// message box, or unattended one warning on stderr.
void CquillPath1_v1Dlg::OnRecorderNote(const std::string& text) {
    if (m_bUnattended) {
        ToStderr("warning: ", text.c_str());
        return;
    }
    ReportError(text.c_str(), nullptr, MB_ICONEXCLAMATION);
}

// A recording that ended by itself: a lost display ends the tool the way it
// always does (the file keeps its lines); a recording of fixed length ends
// the unattended run (--record); a failed write is told once, with the lines the file
// holds, and the tool stays usable.
void CquillPath1_v1Dlg::OnRecordingEnded(const RecordingEnd& end) {
    FeedChart();
    if (end.reason == qp::StopReason::DisplayLost) {
        PostQuitMessage(0);
        return;
    }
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
    // recording still running stops with its lines, and the tool ends with 1.
    const bool unattended = m_bUnattended && IsWindow(GetSafeHwnd());
    if (unattended) StopWithTheDialog();
    // Nor does a script driving the tool: the message goes to stderr (and in
    // the reply or notice that concerns it), and the tool goes on.
    const bool scripted = m_pChannel && m_pChannel->ClientsConnected();
    if (IsWindow(GetSafeHwnd()) && !unattended && !scripted) {
        // A capture the dialog holds (a right press) would keep the mouse from
        // the message box.
        ReleaseCapture();
        MessageBox(text, caption ? caption : QP_PROGRAM_NAME, MB_OK | icon);
        return;
    }
    ToStderr("", text);
    if (unattended) EndUnattended(true);
}

// An unattended run ends by itself: well when the recording ran its course
// or was stopped by hand, failed after a failure. The application gives the
// exit status from what the dialog says once it has ended.
void CquillPath1_v1Dlg::EndUnattended(bool failed) {
    if (failed) {
        m_bUnattendedFailed = true;
        PostQuitMessage(1);
        return;
    }
    EndDialog(IDOK);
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
    if (m_recorder.State() != RecorderState::Recording) return;
    m_recorder.Stop(qp::StopReason::Closed, AfterStop::KeepTarget);
    FeedChart();
}

// The dialog has ended: the lines up to now are written, then the target
// closes.
bool CquillPath1_v1Dlg::CloseTargetAtExit() {
    const SampleWriter::Error e = m_recorder.Stop(QuitReason(), AfterStop::ReleaseTarget);
    FeedChart();
    if (e) {
        ReportError(e->Message());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- markers

void CquillPath1_v1Dlg::OnClickedMarkerRed() { m_markerColour = MarkerColour::Red; }
void CquillPath1_v1Dlg::OnClickedMarkerGreen() { m_markerColour = MarkerColour::Green; }
void CquillPath1_v1Dlg::OnClickedMarkerBlue() { m_markerColour = MarkerColour::Blue; }

void CquillPath1_v1Dlg::OnLButtonDown(UINT nFlags, CPoint point) {
    m_view.DrawMarker(m_markerColour, point);
    m_recorder.PlaceMarker(m_markerColour, DevicePoint(point), win::DisplayScale());
    CDialog::OnLButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }

// ------------------------------------------------- the control channel's side

// A modal window of the tool disables the main window while it is open.
bool CquillPath1_v1Dlg::DialogOpen() { return IsWindow(GetSafeHwnd()) && !IsWindowEnabled(); }

// As the edit and the apply button: the edit shows what was asked for, the
// recorder keeps the period within its range.
int CquillPath1_v1Dlg::ApplyPeriod(std::uint32_t ms) {
    m_view.m_nPlotPeriod = m_nAppliedPeriod = ms;
    UpdateData(FALSE);
    return m_recorder.ApplyPeriod(ms);
}

// As a choice in the save dialog: the target edit shows the file, or
// nothing when it was refused; the caller tells what failed.
TargetChoice CquillPath1_v1Dlg::ChooseTarget(const std::string& path) {
    const TargetChoice choice = m_recorder.ChooseTarget(path);
    FeedChart();
    m_view.m_strTargetLocation = choice.open ? CString() : CString(path.c_str());
    UpdateData(FALSE);
    return choice;
}

StartResult CquillPath1_v1Dlg::StartRecording(const StartOptions& options) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_view.StartTrail(cursor);
    return m_recorder.Start(options);
}

SIZE CquillPath1_v1Dlg::ClientSize() {
    CRect client;
    GetClientRect(&client);
    return SIZE{client.Width(), client.Height()};
}

std::int64_t CquillPath1_v1Dlg::PlaceMarker(MarkerColour colour, POINT clientPixel) {
    m_view.DrawMarker(colour, clientPixel);
    return m_recorder.PlaceMarker(colour, clientPixel);
}

// "Close" once the request's reply is on its way. The period edit shows the
// period in force again, so nothing typed into it halts the end with a
// question.
void CquillPath1_v1Dlg::Close() {
    m_view.m_nPlotPeriod = m_nAppliedPeriod;
    UpdateData(FALSE);
    PostMessage(WM_COMMAND, IDOK, 0);
}
