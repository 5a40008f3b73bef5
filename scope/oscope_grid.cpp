// COScopeCtrl::RebuildGrid: everything of the chart that does not scroll,
// drawn into the grid picture, then the plot picture made ready and the
// traces replayed into it.
//
// Layout (L, T, R, B the plot rectangle, R and B inclusive; CL..CB the client):
//
//   CL  ~19        L-4 L          R      CR
//    |  y label    1.0 +----------+  10   |  T = 10
//    |  (rotated)  0.7 |  traces  |       |
//    |             ... |          |       |
//    |            -1.0 +----------+       |  B = CB - (2 * text height + 10)
//    |                 [] Legend 0  [] Legend 1
//    |                                x label (bottom right, CR-2, CB-2)
//
// A rebuild draws the background, the plot frame and its dotted grid, the
// axis texts and the legend into the grid picture; then it makes sure the
// plot picture exists, keeps enough history for the whole width, replays the
// traces and asks for a repaint.
#include <algorithm>

#include "scope/oscope_ctrl.h"

#include "platform/win/paint_dc.h"

namespace {

// Makes a memory context compatible with dcRef, with a new bitmap of the
// given size selected into it; the bitmap it displaced goes to bmpOld.
void MakePicture(CDC& dcRef, CDC& dc, CBitmap& bmp, CBitmap& bmpOld, int cx, int cy) {
    dc.CreateCompatibleDC(&dcRef);
    if (!dc.GetSafeHdc())
        return;
    bmp.DeleteObject();
    bmp.CreateCompatibleBitmap(&dcRef, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
    bmpOld.DeleteObject();
    bmpOld.Attach(dc.SelectObject(&bmp));
}

// Selects back a font that a selection displaced (none: nothing to do).
void RestoreFont(CDC& dc, HFONT hOld) {
    if (hOld)
        dc.SelectObject(hOld);
}

CString FormatNumber(int nDecimals, double dValue) {
    CString str;
    str.Format("%.*lf", nDecimals, dValue);
    return str;
}

}  // namespace

void COScopeCtrl::RebuildGrid(bool bClearPlot) {
    // Before Create there is no window and no geometry: the configuration is
    // kept and drawn by the rebuild that creation ends with.
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    CClientDC dcRef(this);

    // The grid picture is made once, at the client size.
    if (!m_dcGrid.GetSafeHdc())
        MakePicture(dcRef, m_dcGrid, m_bmpGrid, m_bmpOldGrid, m_nClientWidth, m_nClientHeight);
    if (!m_dcGrid.GetSafeHdc())
        return;

    // Colours are read anew on every call (system colour changes).
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    const COLORREF crText = GetSysColor(COLOR_WINDOWTEXT);

    m_dcGrid.FillSolidRect(&m_rectClient, crFace);

    // The plot's left edge completes its rectangle.
    m_rectPlot.left = m_rectClient.left + 60;
    m_nPlotWidth = m_rectPlot.right - m_rectPlot.left;

    // A client too small for the margins shows its face colour only.
    if (PlotAreaUsable()) {
        DrawPlotFrameAndGrid();
        DrawAxisTexts(crFace, crText);
        DrawLegend(crFace, crText);
    }

    // A new plot picture is cleared, whatever bClearPlot says: the
    // replay below expects a picture of the background colour.
    if (!m_dcPlot.GetSafeHdc()) {
        MakePicture(dcRef, m_dcPlot, m_bmpPlot, m_bmpOldPlot, m_nClientWidth, m_nClientHeight);
        bClearPlot = true;
    }
    if (bClearPlot && m_dcPlot.GetSafeHdc())
        m_dcPlot.FillSolidRect(&m_rectClient, m_crBackground);
    ForgetInk();

    // The history keeps enough entries to replay the whole width. A step of
    // 0 counts as 1 here.
    const int nStep = std::max(m_nStepPixels, 1);
    const int nLimit = (m_rectClient.right - m_rectClient.left) / nStep + 10;
    if (m_nHistoryLimit < nLimit)
        m_nHistoryLimit = nLimit;

    // The traces go back into the plot, and the whole chart is repainted.
    ReplayHistory();
    InvalidateRect(&m_rectClient, TRUE);
}

// The plot background, its sunken frame and the dotted grid lines.
void COScopeCtrl::DrawPlotFrameAndGrid() {
    const int L = m_rectPlot.left, T = m_rectPlot.top, R = m_rectPlot.right, B = m_rectPlot.bottom;

    m_dcGrid.FillSolidRect(L, T, R - L + 1, B - T + 1, m_crBackground);

    // A two-pixel sunken frame round the plot: columns L-1, L and R+1, R+2.
    CRect rcFrame(L - 1, T - 1, R + 3, B + 3);
    m_dcGrid.DrawEdge(&rcFrame, EDGE_SUNKEN, BF_RECT);

    // Horizontal lines: a dot every fourth column.
    const int nh = std::max(m_nHorzGridLines, 0);
    for (int i = 1; i <= nh; ++i) {
        const int y = T + (B - T) * i / (nh + 1);
        for (int x = L; x < R; x += 4)
            m_dcGrid.SetPixel(x, y, m_crGrid);
    }

    // Vertical lines: NV whole divisions of spacing S plus a part of one
    // (phase P / 3600). What the divisions leave over shifts the lines right
    // or, past a whole spacing, widens the first `extra` divisions by one.
    const int nv = m_nVertGridLines;
    if (nv <= 0)
        return;
    const int P = m_nVertGridPhase;
    const int W = R - L;
    const int nDen = nv * 3600 + P;
    if (nDen <= 0)
        return;
    const int S = static_cast<int>(static_cast<long long>(W) * 3600 / nDen);
    const int nRem = W - nv * S;
    int nShift, nExtra;
    if (nRem < S) {
        nShift = nRem;
        nExtra = 0;
    } else {
        nShift = static_cast<int>(static_cast<long long>(P) * S / 3600);
        nExtra = nRem - nShift;
    }
    int nAcc = 0;
    for (int j = 1; j <= nv; ++j) {
        if (nExtra > 0) {
            nAcc += S + 1;
            --nExtra;
        } else {
            nAcc += S;
        }
        const int x = L - S + nShift + nAcc;
        const int k = nv - j + 1;  // counted from the right, the rightmost is 1
        const int nRowStep = (k % 10 == 0) ? 2 : 4;
        for (int y = T; y < B; y += nRowStep)
            m_dcGrid.SetPixel(x, y, m_crGrid);
    }
}

// The y-axis numbers, the x label and the rotated y label.
void COScopeCtrl::DrawAxisTexts(COLORREF crFace, COLORREF crText) {
    const int L = m_rectPlot.left, T = m_rectPlot.top, B = m_rectPlot.bottom;
    const int nh = std::max(m_nHorzGridLines, 0);
    const double dLower = m_pChannels[0].dLower;
    const double dUpper = m_pChannels[0].dUpper;

    // A rotated font for the y label (escapement 900: reads bottom to top).
    CFont fontY;
    fontY.CreateFont(12, 0, 900, 900, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                     "MS Shell Dlg");
    HFONT hOldFont = m_dcGrid.SelectObject(&s_fontScope);
    m_dcGrid.SetTextColor(crText);
    m_dcGrid.SetBkColor(crFace);
    m_dcGrid.SetTextAlign(TA_RIGHT | TA_TOP);

    // Numbers, right-aligned, top-right corner given. Only the two ends
    // can be replaced by texts.
    m_dcGrid.TextOut(L - 4, T - 7,
                     m_strYMaxText.IsEmpty() ? FormatNumber(m_nDecimals, dUpper) : m_strYMaxText);
    if ((B - T) / (nh + 1) < 14) {
        // Divisions too low for a number each: one in the middle (at L - 2).
        m_dcGrid.TextOut(L - 2, B + (T - B) / 2 - 7,
                         FormatNumber(m_nDecimals, dLower + (dUpper - dLower) * 0.5));
    } else {
        for (int i = 1; i <= nh; ++i) {
            const int y = T + (B - T) * i / (nh + 1);
            const double d = dLower + (dUpper - dLower) * (nh - i + 1) / (nh + 1);
            m_dcGrid.TextOut(L - 4, y - 7, FormatNumber(m_nDecimals, d));
        }
    }
    m_dcGrid.TextOut(L - 4, B - 7,
                     m_strYMinText.IsEmpty() ? FormatNumber(m_nDecimals, dLower) : m_strYMinText);

    // The x label, bottom-right corner.
    m_dcGrid.SetTextAlign(TA_BOTTOM | TA_RIGHT);
    m_dcGrid.TextOut(m_rectClient.right - 2, m_rectClient.bottom - 2, m_strXLabel);

    // The y label: the reference point is on the rotated baseline, at the
    // middle of the text's length; h is half the rotated font's line height.
    RestoreFont(m_dcGrid, hOldFont);
    hOldFont = m_dcGrid.SelectObject(&fontY);
    m_dcGrid.SetTextAlign(TA_BASELINE | TA_CENTER);
    CRect rcText(0, 0, 0, 0);
    m_dcGrid.DrawText(m_strYLabel, &rcText, DT_CALCRECT);
    const int h = (rcText.bottom - rcText.top) / 2;
    m_dcGrid.TextOut((L + m_rectClient.left - 8) / 2 - h, (T + B) / 2 - h, m_strYLabel);
    RestoreFont(m_dcGrid, hOldFont);
    // fontY is deleted when it goes out of scope, after being deselected.
}

// The legend under the plot: for each channel a colour box in a frame, then
// its text. An entry that would pass the plot's right edge, and every one
// after it, goes on a second line; there is no third.
void COScopeCtrl::DrawLegend(COLORREF crFace, COLORREF crText) {
    const int L = m_rectPlot.left, R = m_rectPlot.right, B = m_rectPlot.bottom;

    const HFONT hOldFont = m_dcGrid.SelectObject(&s_fontScope);
    m_dcGrid.SetTextAlign(TA_LEFT | TA_TOP);

    int x = L + 2;
    int y = B + 3;
    for (int c = 0; c < m_nChannels; ++c) {
        const ScopeChannel& ch = m_pChannels[c];
        SIZE size{};
        m_dcGrid.GetTextExtentPoint32(ch.strLegend, ch.strLegend.GetLength(), &size);
        if (x + size.cx + 24 > R) {
            x = L + 2;
            y = B + 2 + size.cy;
        }

        // Outline of the box: (x - 1, y + 1) to (x + 9, y + 11).
        CPen pen(PS_SOLID, 1, crText);
        const HPEN hOldPen = m_dcGrid.SelectObject(&pen);
        m_dcGrid.MoveTo(x - 1, y + 1);
        m_dcGrid.LineTo(x + 9, y + 1);
        m_dcGrid.LineTo(x + 9, y + 11);
        m_dcGrid.LineTo(x - 1, y + 11);
        m_dcGrid.LineTo(x - 1, y + 1);
        if (hOldPen)
            m_dcGrid.SelectObject(hOldPen);

        // The fill leaves its colour as text background: set face again.
        m_dcGrid.FillSolidRect(x, y + 2, 9, 9, ch.crColor);
        m_dcGrid.SetBkColor(crFace);
        pen.DeleteObject();

        m_dcGrid.TextOut(x + 12, y, ch.strLegend);
        x += size.cx + 24;
    }
    RestoreFont(m_dcGrid, hOldFont);
}
