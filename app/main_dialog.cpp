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
#include "app/main_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/about_dialog.h"
#include "app/grid_drawing.h"
#include "app/grid_units.h"
#include "platform/base/platform_text.h"
#include "platform/backend/backend.h"
#include "platform/win/application.h"
#include "platform/win/data_exchange.h"
#include "platform/win/file_dialog.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/paint_dc.h"
#include "platform/win/sampling.h"
#include "res/resource_ids.h"
#include "scope/oscope_ctrl.h"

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
    std::string line;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p != '\n') line += *p;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    std::fprintf(stderr, "%s: %s%s\n", program_invocation_short_name, prefix, line.c_str());
}

}  // namespace

CquillPath1_v1Dlg::CquillPath1_v1Dlg(CWnd* parent) : CDialog(IDD_QUILLPATH1_V1_DIALOG, parent) {
    m_hAppIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
    m_recorder.AddListener(this);
}

CquillPath1_v1Dlg::~CquillPath1_v1Dlg() {
    CloseTargetAtExit();
    m_recorder.RemoveListener(this);
}

void CquillPath1_v1Dlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDIT_PERIOD, m_nPlotPeriod);
    DDX_Text(dx, IDC_EDIT_CURSOR_X, m_dCursorX);
    DDX_Text(dx, IDC_EDIT_CURSOR_Y, m_dCursorY);
    DDX_Text(dx, IDC_EDIT_TARGET, m_strTargetLocation);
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

    // The about entry at the end of the system menu.
    if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
        CString about;
        if (AfxLoadString(IDS_ABOUTBOX, about) && !about.IsEmpty()) {
            sysMenu->AppendMenu(MF_SEPARATOR);
            sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    SetIcon(m_hAppIcon, TRUE);
    SetIcon(m_hAppIcon, FALSE);

    CreateScope();

    // The sampling thread's pointer readings follow the dialog's own window.
    m_recorder.UseSource(win::CreateSamplingSource(*this));
    m_recorder.FollowWindow([this] { return Place(); });
    // The hand-over keeps no more than the chart keeps of its history.
    if (m_pScope) m_recorder.SetHandOverLimit(static_cast<size_t>(std::max(m_pScope->m_nHistoryLimit, 1)));
    m_recorder.ApplyPeriod(Recorder::kDefaultPeriodMs);
    ApplyCommandLine();
    return TRUE;
}

// The period as the edit and the apply button would set it, now; the target
// as a choice in the save dialog would, once the window is up (nothing is
// created or changed on disk by a run that ends before).
void CquillPath1_v1Dlg::ApplyCommandLine() {
    m_recorder.SetSidecarEnabled(m_options.sidecar);
    m_bUnattended = m_options.record;
    if (m_options.periodMs) {
        m_nPlotPeriod = m_nAppliedPeriod = static_cast<UINT>(*m_options.periodMs);
        m_recorder.ApplyPeriod(m_nPlotPeriod);
        UpdateData(FALSE);
    }
    if (m_options.output) PostMessage(kOpenCommandLineTarget);
}

// With --record the recording starts as soon as the target is open.
void CquillPath1_v1Dlg::OpenCommandLineTarget() {
    if (!m_options.output) return;
    m_strTargetLocation = m_options.output->c_str();
    UpdateData(FALSE);
    OpenTarget(m_strTargetLocation);
    if (!m_options.record || m_recorder.State() != RecorderState::TargetReady) return;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    StartOptions start;
    start.lineLimit = static_cast<std::uint64_t>(std::max(0LL, m_options.durationLines));
    m_recorder.Start(start);
}

// The chart over the placeholder frame 1000, configured for X (red) and Y
// (green) in grid units.
void CquillPath1_v1Dlg::CreateScope() {
    CWnd* placeholder = GetDlgItem(IDC_SCOPE);
    if (!placeholder) return;
    placeholder->GetWindowRect(&m_rectScope);
    ScreenToClient(&m_rectScope);

    m_pScope = new COScopeCtrl();
    m_pScope->Create(WS_CHILD | WS_VISIBLE, m_rectScope, this, IDC_SCOPE);

    m_pScope->SetRange(-1.0, 1.0);
    m_pScope->SetYAxisTexts("Value", "", "");
    m_pScope->SetXAxisTexts("Time", "", "");
    m_pScope->SetLegendText("X", 0);
    m_pScope->SetLegendText("Y", 1);

    const COLORREF colours[2] = {RGB(255, 0, 0), RGB(0, 255, 0)};
    for (int i = 0; i < 2; ++i) {
        m_pScope->m_pChannels[i].crColor = colours[i];
        m_pScope->m_pChannels[i].penTrace.DeleteObject();
        m_pScope->m_pChannels[i].penTrace.CreatePen(PS_SOLID, 0, colours[i]);
    }
    m_pScope->RebuildGrid(true);
}

// ------------------------------------------------- painting, system commands

void CquillPath1_v1Dlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CquillPath1_v1Dlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Signed division truncating toward zero: a 0-wide client gives -15, not -16.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hAppIcon);
}

HCURSOR CquillPath1_v1Dlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hAppIcon); }

void CquillPath1_v1Dlg::OnDestroy() {
    // The lines up to this moment are written; the chart gets them too.
    if (m_recorder.State() == RecorderState::Recording) m_recorder.Stop(QuitReason(), AfterStop::KeepTarget);
    FeedChart();
    CDialog::OnDestroy();
    delete m_pScope;
    m_pScope = nullptr;
}

void CquillPath1_v1Dlg::OnClickedGoOrigin() {}

// ----------------------------------------------------------------- recording

void CquillPath1_v1Dlg::OnClickedApplySettings() {
    // A refused period has been reported; the period in force stays.
    UpdateData(TRUE);
    m_recorder.ApplyPeriod(m_nPlotPeriod);
    m_nAppliedPeriod = m_nPlotPeriod;

    CFileDialog dialog(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|");
    dialog.GetOFN().nFilterIndex = 2;
    if (dialog.DoModal() != IDOK) return;

    // The Linux separator; at the root this gives "//name", which works.
    m_strTargetLocation = dialog.GetFolderPath() + "/" + dialog.GetFileName();
    UpdateData(FALSE);
    OpenTarget(m_strTargetLocation);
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
        m_strTargetLocation.Empty();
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
    m_ptTrail = point;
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

void CquillPath1_v1Dlg::OnMouseMove(UINT nFlags, CPoint point) {
    m_dCursorX = GridX(point.x);
    m_dCursorY = GridY(point.y);
    m_nPlotPeriod = m_nAppliedPeriod;
    if (m_recorder.State() != RecorderState::NoTarget) UpdateData(FALSE);

    if (m_recorder.State() == RecorderState::Recording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        CClientDC dc(this);
        DrawTrailSegment(dc, m_ptTrail, point);
        m_ptTrail = point;
        CDialog::OnMouseMove(nFlags, point);
    }
}

// The sampler maps the pointer with the client origin of the moment: the
// dialog's place as its pointer reading gives it (a move the window manager
// has not told of yet included) plus the client area's offset in the dialog,
// or, from a source that cannot tell, the origin given here.
WindowPlace CquillPath1_v1Dlg::Place() {
    WindowPlace place;
    ClientToScreen(&place.clientOrigin);
    CRect window;
    GetWindowRect(&window);
    place.windowOrigin = window.TopLeft();
    place.screen = backend::Current().ScreenSize();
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
// the unattended run; a failed write is told once, with the lines the file
// holds, and the tool stays usable.
void CquillPath1_v1Dlg::OnRecordingEnded(const RecordingEnd& end) {
    FeedChart();
    if (end.reason == qp::StopReason::DisplayLost) {
        PostQuitMessage(0);
        return;
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (end.reason == qp::StopReason::Duration) {
        if (end.error) ReportError(end.error->Message());
        else EndUnattended(false);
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
    if (IsWindow(GetSafeHwnd()) && !unattended) {
        // A capture the dialog holds (a right press) would keep the mouse from
        // the message box.
        ReleaseCapture();
        MessageBox(text, caption ? caption : "quillPath1_v1", MB_OK | icon);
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
    CClientDC dc(this);
    DrawMarker(dc, m_markerColour, point);
    m_recorder.PlaceMarker(m_markerColour, point);
    CDialog::OnLButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }
