// The main dialog.
//
// Sections: construction and data exchange; start-up (system menu, icons,
// chart, timer); painting and system commands; recording (apply button, right
// button, timer tick, mouse move); markers (colour buttons, left button).
//
// Recording states (m_bTargetChosen, m_bRecording):
//   No target     false false   file closed
//   Target ready  true  false   file open
//   Recording     true  true    file open, one line per tick of timer 1000
#include "app/main_dialog.h"

#include "app/about_dialog.h"
#include "platform/win/application.h"
#include "platform/win/data_exchange.h"
#include "platform/win/file_dialog.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/paint_dc.h"
#include "res/resource_ids.h"
#include "scope/oscope_ctrl.h"

CquillPath1_v1Dlg::CquillPath1_v1Dlg(CWnd* parent) : CDialog(IDD_QUILLPATH1_V1_DIALOG, parent) {
    m_hAppIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
}

CquillPath1_v1Dlg::~CquillPath1_v1Dlg() = default;  // m_fileTarget closes with its lines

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

    SetTimer(kSamplingTimer, 50, nullptr);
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
    CDialog::OnDestroy();
    delete m_pScope;
    m_pScope = nullptr;
}

void CquillPath1_v1Dlg::OnClickedGoOrigin() {}

// ----------------------------------------------------------------- recording

void CquillPath1_v1Dlg::OnClickedApplySettings() {
    // A refused period has been reported; the period in force stays.
    UpdateData(TRUE);
    SetTimer(kSamplingTimer, m_nPlotPeriod, nullptr);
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
// all its lines. A failed open is reported and leaves the tool without a
// target, so nothing is ever written through a file that is not open.
void CquillPath1_v1Dlg::OpenTarget(const CString& path) {
    if (m_fileTarget.IsOpen()) m_fileTarget.Close();

    CFileException error;
    if (m_fileTarget.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite |
                                    CFile::typeText, &error)) {
        m_bTargetChosen = true;
        return;
    }
    if (m_bRecording) {
        m_bRecording = false;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    m_bTargetChosen = false;
    m_strTargetLocation.Empty();
    UpdateData(FALSE);
    MessageBox(error.GetErrorMessage(), "quillPath1_v1", MB_OK | MB_ICONSTOP);
}

void CquillPath1_v1Dlg::OnRButtonDown(UINT nFlags, CPoint point) {
    if (!m_bTargetChosen) {
        MessageBox("Please specify the target file name.", "Target file name missing", MB_OK);
        return;
    }
    SetCapture();
    m_ptTrail = point;
    if (!m_bRecording) {
        SetCursor(LoadCursor(nullptr, IDC_CROSS));
        m_bRecording = true;
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        m_bRecording = false;
        m_fileTarget.Close();
        m_bTargetChosen = false;
    }
    CDialog::OnRButtonDown(nFlags, point);
}

void CquillPath1_v1Dlg::OnRButtonUp(UINT nFlags, CPoint point) {
    ReleaseCapture();
    CDialog::OnRButtonUp(nFlags, point);
}

void CquillPath1_v1Dlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kSamplingTimer && m_bRecording) {
        GetCursorPos(&m_ptCursor);
        ScreenToClient(&m_ptCursor);
        double values[2] = {GridX(m_ptCursor.x), GridY(m_ptCursor.y)};

        CString line;
        line.Format("%f\t%f\n", values[0], values[1]);
        // A failed write throws out of here: the chart does not get the sample.
        m_fileTarget.WriteString(line);

        if (m_pScope) m_pScope->AddSamples(values, true, true, true);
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
        CPen pen(PS_SOLID, 2, RGB(0, 120, 120));
        HPEN oldPen = dc.SelectObject(&pen);
        dc.MoveTo(m_ptTrail);
        dc.LineTo(point);
        m_ptTrail = point;
        CDialog::OnMouseMove(nFlags, point);
        dc.SelectObject(oldPen);
    }
}

// ------------------------------------------------------------------- markers

void CquillPath1_v1Dlg::OnClickedMarkerRed() { m_nMarkerColor = 1; }
void CquillPath1_v1Dlg::OnClickedMarkerGreen() { m_nMarkerColor = 2; }
void CquillPath1_v1Dlg::OnClickedMarkerBlue() { m_nMarkerColor = 3; }

void CquillPath1_v1Dlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CClientDC dc(this);
    CBrush red(RGB(255, 0, 0));
    CBrush green(RGB(0, 255, 0));
    CBrush blue(RGB(0, 0, 255));

    HBRUSH oldBrush = nullptr;
    switch (m_nMarkerColor) {
    case 1: oldBrush = dc.SelectObject(&red); break;
    case 2: oldBrush = dc.SelectObject(&green); break;
    case 3: oldBrush = dc.SelectObject(&blue); break;
    default: break;  // the context's default white brush
    }
    // A 20-pixel circle centred on the point; right and bottom edges excluded.
    dc.Ellipse(point.x - 10, point.y - 10, point.x + 10, point.y + 10);
    CDialog::OnLButtonDown(nFlags, point);
    if (oldBrush) dc.SelectObject(oldBrush);
}

void CquillPath1_v1Dlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }
