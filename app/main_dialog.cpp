// The main dialog.
//
// Sections: construction and data exchange; start-up (system menu, icons,
// chart, timer); painting and system commands; recording (apply button, right
// button, timer tick, mouse move); failures and the end; markers (colour
// buttons, left button).
//
// Recording states (m_bTargetChosen, m_bRecording):
//   No target     false false   file closed
//   Target ready  true  false   file open
//   Recording     true  true    file open, the sampler writing one line per
//                               period (main_dialog_sampling.cpp); timer 1000
//                               hands the written values to the chart
// Every change of state is made before any message is shown: the sampler
// goes on under a message box.
//
// Failures, each told once:
//   a write fails        recording stops; no room on the disk: Target ready
//                        (a right press appends again); otherwise No target
//   a close fails        the file is closed all the same: the state is the
//                        one the close led to
//   a close at the end   one line on stderr; the tool's exit status is 1
#include "app/main_dialog.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/about_dialog.h"
#include "app/grid_drawing.h"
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

CquillPath1_v1Dlg::CquillPath1_v1Dlg(CWnd* parent) : CDialog(IDD_QUILLPATH1_V1_DIALOG, parent) {
    m_hAppIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
}

CquillPath1_v1Dlg::~CquillPath1_v1Dlg() { CloseTargetAtExit(); }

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
    m_pSamplingSource = win::CreateSamplingSource(*this);
    if (m_pSamplingSource) m_pSampler = std::make_unique<Sampler>(*m_pSamplingSource);
    ApplySamplingPeriod(50);
    ApplyCommandLine();
    return TRUE;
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
    StopSampling(ClockMs());
    CDialog::OnDestroy();
    delete m_pScope;
    m_pScope = nullptr;
}

void CquillPath1_v1Dlg::OnClickedGoOrigin() {}

// ----------------------------------------------------------------- recording

void CquillPath1_v1Dlg::OnClickedApplySettings() {
    // A refused period has been reported; the period in force stays.
    UpdateData(TRUE);
    ApplySamplingPeriod(m_nPlotPeriod);
    m_nAppliedPeriod = m_nPlotPeriod;

    CFileDialog dialog(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|");
    dialog.GetOFN().nFilterIndex = 2;
    if (dialog.DoModal() != IDOK) return;

    m_strTargetPath = dialog.GetFileName();
    // The Linux separator; at the root this gives "//name", which works.
    m_strTargetPath = dialog.GetFolderPath() + "/" + m_strTargetPath;
    m_strTargetLocation = m_strTargetPath;
    UpdateData(FALSE);
    OpenTarget(m_strTargetPath);
}

// Opens the target for appending. A target still open is closed first, with
// all its lines; a recording running goes on into the new file. A failed
// open leaves the tool without a target, so nothing is ever written through
// a file that is not open. Whatever failed is told in one message, once the
// state is settled.
void CquillPath1_v1Dlg::OpenTarget(const CString& path) {
    // A recording goes on into the new file: the old one gets the lines up
    // to this moment, the new one those after it.
    const double now = ClockMs();
    StopSampling(now);
    CString failures;
    if (m_fileTarget.IsOpen()) {
        if (m_bRecording) RecordingEnded(StopReason::TargetChanged);
        // The old file is closed whatever this says.
        if (SampleWriter::Error e = m_fileTarget.Close()) failures = e->Message();
        m_sidecar.Close();
    }

    SampleWriter::Error error = m_fileTarget.Open(path.GetString());
    if (!error) {
        m_bTargetChosen = true;
        SidecarTargetOpened();
        if (m_bRecording) StartSampling(now);
    } else {
        if (m_bRecording) {
            m_bRecording = false;
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
        }
        m_bTargetChosen = false;
        m_strTargetLocation.Empty();
        UpdateData(FALSE);
        if (!failures.IsEmpty()) failures += "\n\n";
        failures += error->Message();
    }
    if (!failures.IsEmpty()) ReportError(failures);
}

void CquillPath1_v1Dlg::OnRButtonDown(UINT nFlags, CPoint point) {
    if (!m_bTargetChosen) {
        ReportError("Please specify the target file name.", "Target file name missing", 0);
        return;
    }
    SetCapture();
    m_ptTrail = point;
    if (!m_bRecording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        m_bRecording = true;
        StartSampling(ClockMs());
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        m_bRecording = false;
        StopSampling(ClockMs());
        m_bTargetChosen = false;
        RecordingEnded(StopReason::RightButton);
        // The file is closed whatever this says: No target either way.
        SampleWriter::Error e = m_fileTarget.Close();
        m_sidecar.Close();
        if (e) ReportError(e->Message());
        // An unattended recording stopped by hand ends the tool as well.
        else if (m_bUnattended) EndUnattended(0);
    }
    CDialog::OnRButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnRButtonUp(UINT nFlags, CPoint point) {
    ReleaseCapture();
    CDialog::OnRButtonUp(nFlags, point);
}

// Timer 1000 no longer samples: it hands what the sampler wrote to the chart,
// at most once a display frame.
void CquillPath1_v1Dlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kSamplingTimer) {
        FeedChart();
        if (m_pSampler && m_pSampler->Ended()) OnSamplingEnded();
        SidecarSaveWhileRecording(false);
    }
    CDialog::OnTimer(nIDEvent);
}

void CquillPath1_v1Dlg::OnMouseMove(UINT nFlags, CPoint point) {
    m_dCursorX = GridX(point.x);
    m_dCursorY = GridY(point.y);
    m_nPlotPeriod = m_nAppliedPeriod;
    if (m_bTargetChosen) UpdateData(FALSE);

    if (m_bRecording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        CClientDC dc(this);
        DrawTrailSegment(dc, m_ptTrail, point);
        m_ptTrail = point;
        CDialog::OnMouseMove(nFlags, point);
    }
}

// ------------------------------------------------------ failures and the end

// Where a recording into a file ends, for whatever reason.
void CquillPath1_v1Dlg::RecordingEnded(StopReason why) {
    m_stopReason = why;
    SidecarRecordingEnded(why);
}

// A write failed: the recording stops at once, so the message comes once and
// the tool stays usable. With no room on the disk the file stays open (what
// it holds goes to the disk) and a right press appends again once there is
// room; any other failure closes it.
void CquillPath1_v1Dlg::StopOnWriteFailure(const SampleFileError& error) {
    m_bRecording = false;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    RecordingEnded(StopReason::WriteFailed);
    if (error.kind == SampleFileError::Kind::NoSpace) {
        (void)m_fileTarget.Sync();  // may find the disk full as well: told already
    } else {
        (void)m_fileTarget.Close();  // closed in any case; the write's error is the one to tell
        m_sidecar.Close();
        m_bTargetChosen = false;
    }
    CString text = error.Message();
    text += "\n";
    text += ptext::RecordingStopped(static_cast<unsigned long long>(m_fileTarget.Lines())).c_str();
    ReportError(text);
}

// Every message of the dialog goes through here: a message box while the
// dialog is on screen, one line on stderr once it has gone.
void CquillPath1_v1Dlg::ReportError(const CString& text, const char* caption, UINT icon) {
    // An unattended run waits for nobody: the message goes to stderr, a
    // recording still running stops with its lines, and the tool ends with 1.
    const bool unattended = m_bUnattended && IsWindow(GetSafeHwnd());
    if (unattended && m_bRecording) {
        StopSampling(ClockMs());
        m_bRecording = false;
        RecordingEnded(StopReason::Closed);
    }
    if (IsWindow(GetSafeHwnd()) && !unattended) {
        // A capture the dialog holds (a right press) would keep the mouse from
        // the message box.
        ReleaseCapture();
        MessageBox(text, caption ? caption : "quillPath1_v1", MB_OK | icon);
        return;
    }
    std::string line;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p != '\n') line += *p;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    if (unattended) EndUnattended(1);
}

// "Close", Enter, Escape and the close box end the dialog here; a recording
// running ends with it.
void CquillPath1_v1Dlg::OnOK() {
    CDialog::OnOK();
    if (m_bEnded && m_bRecording) {
        StopSampling(ClockMs());
        m_bRecording = false;
        RecordingEnded(StopReason::Closed);
    }
}

void CquillPath1_v1Dlg::OnCancel() {
    CDialog::OnCancel();
    if (m_bRecording) {
        StopSampling(ClockMs());
        m_bRecording = false;
        RecordingEnded(StopReason::Closed);
    }
}

// The dialog has ended. A recording still running was ended by a quit
// request: a signal, or else the display going away (the only other source
// of one).
bool CquillPath1_v1Dlg::CloseTargetAtExit() {
    StopSampling(ClockMs());  // the lines up to now, before the file closes
    if (!m_fileTarget.IsOpen()) return true;
    if (m_bRecording) {
        m_bRecording = false;
        RecordingEnded(backend::QuitSignalPending() ? StopReason::Signal : StopReason::DisplayLost);
    }
    m_bTargetChosen = false;
    SampleWriter::Error e = m_fileTarget.Close();
    m_sidecar.Close();
    if (e) {
        ReportError(e->Message());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- markers

void CquillPath1_v1Dlg::OnClickedMarkerRed() { m_nMarkerColor = 1; }
void CquillPath1_v1Dlg::OnClickedMarkerGreen() { m_nMarkerColor = 2; }
void CquillPath1_v1Dlg::OnClickedMarkerBlue() { m_nMarkerColor = 3; }

void CquillPath1_v1Dlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CClientDC dc(this);
    DrawMarker(dc, m_nMarkerColor, point);
    SidecarMarkerPlaced(point);
    CDialog::OnLButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }
