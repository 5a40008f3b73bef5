// COScopeCtrl: construction and destruction, the window (creation, size,
// paint, double click, system colours) and the configuration operations.
// The grid picture is drawn in oscope_grid.cpp, the traces in oscope_plot.cpp.
//
// Sections:
//   1. shared objects and default colours
//   2. construction, destruction
//   3. Create and the message map
//   4. message handlers
//   5. configuration
#include "scope/oscope_ctrl.h"

#include "platform/win/paint_dc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ------------------------------------------ 1. shared objects and default colours

CFont COScopeCtrl::s_fontScope;
LOGFONT COScopeCtrl::s_lfScope{};
const char* COScopeCtrl::s_pszWndClass = nullptr;

namespace {

// First colour of channel i; channels from 30 on are white.
constexpr COLORREF kChannelColors[30] = {
    RGB(255, 0, 0),     RGB(255, 192, 192), RGB(255, 255, 0),   RGB(255, 160, 0),
    RGB(160, 96, 0),    RGB(0, 255, 0),     RGB(0, 160, 0),     RGB(0, 0, 255),
    RGB(0, 160, 255),   RGB(0, 255, 255),   RGB(0, 160, 160),   RGB(192, 192, 255),
    RGB(255, 0, 255),   RGB(160, 0, 160),   RGB(255, 255, 255), RGB(128, 128, 128),
    RGB(160, 0, 0),     RGB(160, 160, 160), RGB(10, 0, 160),    RGB(10, 0, 10),
    RGB(10, 10, 10),    RGB(0, 192, 0),     RGB(160, 192, 0),   RGB(160, 192, 160),
    RGB(112, 0, 0),     RGB(112, 160, 0),   RGB(112, 160, 160), RGB(160, 112, 160),
    RGB(160, 112, 0),   RGB(112, 0, 112),
};

// Takes the bitmap remembered in `old` out of the holder and selects it back
// into `dc`, which frees the bitmap that was selected in its place.
void RestoreOldBitmap(CDC& dc, CBitmap& old) {
    if (old.GetSafeHandle() && dc.GetSafeHdc())
        dc.SelectObject(static_cast<HBITMAP>(old.Detach()));
}

}  // namespace

// ----------------------------------------------------- 2. construction, destruction

COScopeCtrl::COScopeCtrl() {
    // The label font is made once per process; a failed attempt is repeated by
    // the next chart.
    if (!s_fontScope.GetSafeHandle()) {
        if (s_fontScope.CreatePointFont(80, "MS Shell Dlg", nullptr)) {
            s_fontScope.GetObject(sizeof(LOGFONT), &s_lfScope);
        } else if (s_lfScope.lfHeight == 0) {
            std::memset(&s_lfScope, 0, sizeof(s_lfScope));
            s_lfScope.lfHeight = 10;
        }
    }

    m_pChannels = new ScopeChannel[2];
    m_nChannels = 2;
    for (int i = 0; i < m_nChannels; ++i) {
        ScopeChannel& ch = m_pChannels[i];
        ch.crColor = i < 30 ? kChannelColors[i] : RGB(255, 255, 255);
        ch.penTrace.CreatePen(PS_SOLID, 0, ch.crColor);
        ch.dLastDrawn = 0.0;
        ch.nLastY = -1;
        ch.dLower = -10.0;
        ch.dUpper = 10.0;
        ch.dSpan = ch.dUpper - ch.dLower;
        ch.lstHistory.AddTail(0.0);
        ch.nDivisor = 1;
        ch.strLegend.Format("Legend %i", i);
        ch.bBars = false;
    }

    m_nDecimals = 1;
    m_nStepPixels = 1;
    m_strXLabel = "Samples";
    m_nSamplesPerPlot = -1;
    m_nHistoryLimit = 1024;
    m_nStepsLeft = 0;
    m_crBackground = RGB(0, 0, 0);
    m_crGrid = RGB(0, 255, 255);
    m_strYLabel = "Y units";
    m_nVertGridPhase = 0;
    m_nVertGridLines = 6;
    m_nHorzGridLines = 5;
    m_bDrawEnabled = true;
    m_bWindowReady = false;
}

COScopeCtrl::~COScopeCtrl() {
    // Give the memory contexts back the bitmaps they displaced, so that the
    // picture bitmaps are no longer held when the members go.
    RestoreOldBitmap(m_dcGrid, m_bmpOldGrid);
    RestoreOldBitmap(m_dcPlot, m_bmpOldPlot);
    delete[] m_pChannels;
    m_pChannels = nullptr;
    // Members go in reverse order: bitmaps, contexts, strings; then the CWnd
    // base destroys the window if it still exists.
}

// ------------------------------------------------ 3. Create and the message map

BOOL COScopeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // One class for every chart of the process. When registration throws, the
    // name stays unset and the next Create tries again.
    if (!s_pszWndClass)
        s_pszWndClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                            LoadCursor(nullptr, IDC_ARROW));

    // The first WM_SIZE arrives inside CreateEx: geometry, scales and both
    // pictures are made there.
    const BOOL bCreated =
        CreateEx(WS_EX_STATICEDGE, s_pszWndClass, "", dwStyle, rect.left, rect.top,
                 rect.right - rect.left, rect.bottom - rect.top,
                 pParentWnd ? pParentWnd->m_hWnd : nullptr, nID, nullptr);
    if (bCreated)
        RebuildGrid(true);
    m_bWindowReady = true;
    return bCreated;
}

BEGIN_MESSAGE_MAP(COScopeCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

// ---------------------------------------------------------- 4. message handlers

void COScopeCtrl::OnPaint() {
    CPaintDC dc(this);

    // The grid picture, then the plot picture OR-ed over it, straight into
    // the window: a window is shown only once its painting is done, so no
    // half-drawn picture is ever seen and no picture in between is needed.
    // The paint clip limits what changes.
    if (m_dcGrid.GetSafeHdc() && m_dcPlot.GetSafeHdc())
        ShowPictures(dc, CRect(0, 0, m_nClientWidth, m_nClientHeight));
}

void COScopeCtrl::ShowPictures(CDC& dc, const CRect& r) {
    dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &m_dcGrid, r.left, r.top, SRCCOPY);
    dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &m_dcPlot, r.left, r.top, SRCPAINT);
}

namespace {

// Replaces the bitmap of an existing picture by one of the new client size,
// keeping its context. A picture missing any piece is left to RebuildGrid.
void ResizePicture(CDC& dcRef, CDC& dc, CBitmap& bmp, CBitmap& bmpOld, int cx, int cy) {
    if (!bmpOld.GetSafeHandle() || !bmp.GetSafeHandle() || !dc.GetSafeHdc())
        return;
    dc.SelectObject(static_cast<HBITMAP>(bmpOld.Detach()));
    bmp.DeleteObject();
    bmp.CreateCompatibleBitmap(&dcRef, cx, cy);
    bmpOld.Attach(dc.SelectObject(&bmp));
}

}  // namespace

void COScopeCtrl::OnSize(UINT nType, int cx, int cy) {
    // A 0 by 0 size (minimising, hiding) keeps the last geometry and pictures.
    if (cx == 0 && cy == 0)
        return;
    CWnd::OnSize(nType, cx, cy);

    GetClientRect(&m_rectClient);
    m_nClientHeight = m_rectClient.bottom - m_rectClient.top;
    m_nClientWidth = m_rectClient.right - m_rectClient.left;

    // Margins: 10 at the top and right, two text lines plus 10 at the bottom
    // for the legend band; the left edge (60) is set by RebuildGrid.
    m_rectPlot.top = 10;
    m_rectPlot.right = m_rectClient.right - 10;
    m_rectPlot.bottom = m_rectClient.bottom - (2 * std::abs(s_lfScope.lfHeight) + 10);
    m_nPlotHeight = m_rectPlot.bottom - m_rectPlot.top;

    for (int i = 0; i < m_nChannels; ++i)
        m_pChannels[i].dPixelsPerUnit =
            static_cast<double>(m_nPlotHeight) / m_pChannels[i].dSpan;

    // A picture bitmap is never made smaller than 1 by 1, so that a window
    // squeezed to nothing in one direction keeps valid pictures.
    CClientDC dcRef(this);
    const int cxPic = m_nClientWidth > 0 ? m_nClientWidth : 1;
    const int cyPic = m_nClientHeight > 0 ? m_nClientHeight : 1;
    ResizePicture(dcRef, m_dcGrid, m_bmpGrid, m_bmpOldGrid, cxPic, cyPic);
    ResizePicture(dcRef, m_dcPlot, m_bmpPlot, m_bmpOldPlot, cxPic, cyPic);

    RebuildGrid(true);
}

void COScopeCtrl::OnTimer(UINT_PTR nIDEvent) {
    CWnd::OnTimer(nIDEvent);
}

void COScopeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    CWnd::OnMouseMove(nFlags, point);
}

void COScopeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    CWnd::OnLButtonDblClk(nFlags, point);
    CWnd* pParent = GetParent();
    if (!pParent)
        return;
    // Notification code 1 in the high word, the control id in the low word.
    const WPARAM wParam = (static_cast<WPARAM>(GetDlgCtrlID()) & 0xFFFF) | 0x10000;
    pParent->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd));
}

void COScopeCtrl::OnSysColorChange() {
    // Drop both contexts (their bitmaps stay in m_bmpGrid/m_bmpPlot); the
    // rebuild below makes new contexts and bitmaps and redraws with the new
    // system colours.
    RestoreOldBitmap(m_dcGrid, m_bmpOldGrid);
    m_dcGrid.DeleteDC();
    RestoreOldBitmap(m_dcPlot, m_bmpOldPlot);
    m_dcPlot.DeleteDC();

    CWnd::OnSysColorChange();
    RebuildGrid(false);
}

// ------------------------------------------------------------- 5. configuration

void COScopeCtrl::SetRange(double dLower, double dUpper) {
    // Equal limits (or limits that are not finite numbers) would give an
    // infinite or undefined scale: such a call is ignored and the chart keeps
    // its range. Inverted limits are fine: the scale is then negative.
    const double dSpan = dUpper - dLower;
    if (!std::isfinite(dSpan) || dSpan == 0.0)
        return;
    for (int i = 0; i < m_nChannels; ++i) {
        ScopeChannel& ch = m_pChannels[i];
        ch.dLower = dLower;
        ch.dUpper = dUpper;
        ch.dSpan = ch.dUpper - ch.dLower;
        ch.dPixelsPerUnit = static_cast<double>(m_nPlotHeight) / ch.dSpan;
    }
    RebuildGrid(true);
}

void COScopeCtrl::SetXAxisTexts(CString strLabel, CString strStart, CString strEnd) {
    m_strXLabel = strLabel;
    m_strXStartText = strStart;
    m_strXEndText = strEnd;
    RebuildGrid(false);
}

void COScopeCtrl::SetYAxisTexts(CString strLabel, CString strMin, CString strMax) {
    m_strYLabel = strLabel;
    m_strYMinText = strMin;
    m_strYMaxText = strMax;
    RebuildGrid(true);
}

void COScopeCtrl::SetLegendText(CString strLegend, int nChannel) {
    // An index outside the channels changes nothing and redraws nothing.
    if (nChannel < 0 || nChannel >= m_nChannels)
        return;
    m_pChannels[nChannel].strLegend = strLegend;
    RebuildGrid(false);
}
