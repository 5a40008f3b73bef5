// The view of a recording shared by the main dialog and the replay.
//
// Sections: the frame (system menu, icons, chart, iconic paint); the
// readout; the chart; the markers and the trail.
#include "app/ui/recording_view.h"

#include <algorithm>
#include <string_view>

#include "app/ui/about_dialog.h"
#include "app/ui/grid_drawing.h"
#include "platform/base/platform_text.h"
#include "platform/win/application.h"
#include "platform/win/data_exchange.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/paint_dc.h"
#include "res/resource_ids.h"
#include "scope/oscope_ctrl.h"

namespace qp {

namespace {

// The period edit takes a whole number from 1 to kMaxPeriodMs and nothing
// else: the platform's unsigned reading would take "-5" as 4294967291, "2.5"
// as 2 and "0" as 0. Anything else is refused as the platform refuses a text
// it cannot read at all (its message, the focus back to the edit, the
// exchange stopped there).
void ExchangePeriod(CDataExchange* dx, int id, UINT& value) {
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, id, value);
        return;
    }
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    const CString text = CWnd::FromHandle(h)->GetWindowText();
    const std::optional<int> period = PeriodMs(std::string_view(text.str()));
    if (!period) {
        AfxMessageBox(ptext::Get(ptext::Id::RefuseUnsigned), MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = static_cast<UINT>(*period);
}

}  // namespace

RecordingView::RecordingView(CDialog& dialog) : m_dialog(dialog) {
    m_hAppIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
}

RecordingView::~RecordingView() { Destroy(); }

// ----------------------------------------------------------------- the frame

void RecordingView::Create() {
    // The about entry at the end of the system menu.
    if (CMenu* sysMenu = m_dialog.GetSystemMenu(FALSE)) {
        CString about;
        if (AfxLoadString(IDS_ABOUTBOX, about) && !about.IsEmpty()) {
            sysMenu->AppendMenu(MF_SEPARATOR);
            sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    m_dialog.SetIcon(m_hAppIcon, TRUE);
    m_dialog.SetIcon(m_hAppIcon, FALSE);

    // The chart over the placeholder frame 1000, configured for X (red) and
    // Y (green) in grid units.
    CWnd* placeholder = m_dialog.GetDlgItem(IDC_SCOPE);
    if (!placeholder) return;
    RECT rect;
    placeholder->GetWindowRect(&rect);
    m_dialog.ScreenToClient(&rect);
    m_pScope = new COScopeCtrl();
    m_pScope->Create(WS_CHILD | WS_VISIBLE, rect, &m_dialog, IDC_SCOPE);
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

void RecordingView::Destroy() {
    delete m_pScope;
    m_pScope = nullptr;
}

bool RecordingView::SystemCommand(UINT nID) {
    if ((nID & 0xFFF0) != IDM_ABOUTBOX) return false;
    CAboutDlg about;
    about.DoModal();
    return true;
}

bool RecordingView::PaintIconic() {
    if (!m_dialog.IsIconic()) return false;
    CPaintDC dc(&m_dialog);
    m_dialog.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    m_dialog.GetClientRect(&rect);
    // Signed division truncating toward zero: a 0-wide client gives -15, not -16.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hAppIcon);
    return true;
}

// --------------------------------------------------------------- the readout

void RecordingView::Exchange(CDataExchange* dx) {
    ExchangePeriod(dx, IDC_EDIT_PERIOD, m_nPlotPeriod);
    DDX_Text(dx, IDC_EDIT_CURSOR_X, m_dCursorX);
    DDX_Text(dx, IDC_EDIT_CURSOR_Y, m_dCursorY);
    DDX_Text(dx, IDC_EDIT_TARGET, m_strTargetLocation);
}

// ----------------------------------------------------------------- the chart

size_t RecordingView::ChartHistory() const {
    return m_pScope ? static_cast<size_t>(std::max(m_pScope->m_nHistoryLimit, 1)) : 1;
}

void RecordingView::AddToChart(const std::vector<SampleValues>& values) {
    if (!m_pScope || values.empty()) return;
    m_vChartValues.clear();
    for (const SampleValues& v : values) {
        m_vChartValues.push_back(v.x);
        m_vChartValues.push_back(v.y);
    }
    m_pScope->AddSamplesBatch(m_vChartValues.data(), static_cast<int>(values.size()), true, true, true);
}

void RecordingView::AddToChart(double x, double y) {
    double values[2] = {x, y};
    if (m_pScope) m_pScope->AddSamples(values, true, true, true);
}

// ------------------------------------------------------- markers, the trail

void RecordingView::DrawMarker(MarkerColour colour, POINT center) {
    CClientDC dc(&m_dialog);
    qp::DrawMarker(dc, colour, center);
}

void RecordingView::ExtendTrail(POINT to) {
    CClientDC dc(&m_dialog);
    DrawTrailSegment(dc, m_ptTrail, to);
    m_ptTrail = to;
}

void RecordingView::DrawTrail(const std::vector<POINT>& points) {
    CClientDC dc(&m_dialog);
    qp::DrawTrail(dc, points.data(), points.size());
}

}  // namespace qp
