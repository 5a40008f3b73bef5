// COScopeCtrl: a strip chart. A child window that shows a fixed set of value
// channels as traces scrolling from right to left over a dotted grid, with
// y-axis numbers, an x label, a rotated y label and a legend, and a bounded
// history per channel from which it redraws itself.
//
// Two off-screen pictures of client size make up what is shown:
//   m_dcGrid  everything that does not scroll (oscope_grid.cpp, RebuildGrid)
//   m_dcPlot  the traces (oscope_plot.cpp: AddSamples, PlotStep, ReplayHistory)
// A paint copies the grid picture and ORs the plot picture over it
// (oscope_ctrl.cpp, together with construction, the window messages and the
// configuration operations). A batch of samples repaints only the rows of
// the plot that held or now hold a trace (oscope_ink.cpp): all the others
// are background before and after, and so is the grid over them.
//
// Use: make the object, give it its window with Create, set it up, feed it
// samples. Settings made (and RebuildGrid called) while there is no window
// are only kept; the first drawing happens when Create makes the window.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/clist.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/draw/gdi.h"
#include "platform/win/window.h"

// One channel of the chart. A plain record: the chart's constructor fills it.
struct ScopeChannel {
    COLORREF crColor = 0;          // trace and legend box colour
    CPen penTrace;                 // solid, width 0, in crColor; must match it
    double dValue = 0.0;           // newest value (after the optional divisor)
    double dLastDrawn = 0.0;       // value at the last point drawn
    int nLastY = -1;               // y of the last point drawn; <= 0: none
    double dLower = 0.0;           // value at the plot's bottom row
    double dUpper = 0.0;           // value at the plot's top row
    double dSpan = 0.0;            // dUpper - dLower
    double dPixelsPerUnit = 0.0;   // m_nPlotHeight / dSpan
    int nDivisor = 1;              // applied to incoming values on request
    CString strLegend;
    bool bBars = false;            // draw samples as bars from the bottom edge
    CList<double, const double&> lstHistory;  // oldest at the head
};

class COScopeCtrl : public CWnd {
public:
    COScopeCtrl();
    ~COScopeCtrl() override;

    // Creates the chart window (extended style WS_EX_STATICEDGE) over `rect`
    // in the parent's client coordinates. Sets m_bWindowReady whether or not
    // the window could be made.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Redraws the grid picture, makes the plot picture when missing, clears
    // it when bClearPlot is true, and replays the histories into it.
    void RebuildGrid(bool bClearPlot);

    // One value per channel. bInvalidate: repaint afterwards; bKeepHistory:
    // append to the histories; bApplyDivisor: divide by each nDivisor first.
    void AddSamples(const double* values, bool bInvalidate, bool bKeepHistory,
                    bool bApplyDivisor);
    // `count` samples (values[k * channels + i]) with the same history and
    // picture as `count` calls of AddSamples, scrolled once; one repaint,
    // of the rows with a trace before or after.
    void AddSamplesBatch(const double* values, int count, bool bInvalidate, bool bKeepHistory,
                         bool bApplyDivisor);
    // Scrolls the plot by m_nStepPixels and draws one segment per channel.
    void PlotStep();
    // Redraws the traces from the histories (only as much as fits the width).
    void ReplayHistory();

    // Configuration. Each ends in one RebuildGrid.
    void SetRange(double dLower, double dUpper);
    void SetXAxisTexts(CString strLabel, CString strStart, CString strEnd);
    void SetYAxisTexts(CString strLabel, CString strMin, CString strMax);
    void SetLegendText(CString strLegend, int nChannel);

    // --- fields, in this order
    bool m_bWindowReady = false;
    int m_nVertGridLines = 6;
    int m_nHorzGridLines = 5;
    int m_nVertGridPhase = 0;       // extra division part, in 1/3600 of a division
    int m_nStepPixels = 1;
    int m_nSamplesPerPlot = -1;     // > 1: distribute the plot width over N samples
    int m_nHistoryLimit = 1024;
    int m_nDecimals = 1;
    CString m_strXLabel;
    CString m_strXStartText;
    CString m_strXEndText;
    CString m_strYLabel;
    CString m_strYMinText;
    CString m_strYMaxText;
    COLORREF m_crBackground = RGB(0, 0, 0);
    COLORREF m_crGrid = RGB(0, 255, 255);
    int m_nChannels = 0;
    int m_nStepRemainder = 0;
    int m_nPixelsLeft = 0;
    int m_nStepsLeft = 0;
    ScopeChannel* m_pChannels = nullptr;
    int m_nClientHeight = 0;
    int m_nClientWidth = 0;
    int m_nPlotHeight = 0;
    int m_nPlotWidth = 0;
    RECT m_rectClient{};
    RECT m_rectPlot{};              // right and bottom inclusive
    CDC m_dcGrid;
    CDC m_dcPlot;
    CBitmap m_bmpOldGrid;
    CBitmap m_bmpOldPlot;
    CBitmap m_bmpGrid;
    CBitmap m_bmpPlot;
    bool m_bDrawEnabled = true;

    // Shared by every chart of the process, made by the first construction.
    static CFont s_fontScope;
    static LOGFONT s_lfScope;
    // The chart window class, registered by the first Create.
    static const char* s_pszWndClass;

    // Pixel row of a value: m_rectPlot.bottom - T((v - dLower) * dPixelsPerUnit).
    int ValueToY(const ScopeChannel& ch, double v) const;

protected:
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnSysColorChange() override;

    DECLARE_MESSAGE_MAP()

private:
    // Which rows of the plot block (columns L + 1..R, rows T..B) hold
    // something other than the background, column by column: one bit per
    // row. Taken for one picture, plot rectangle and background; anything
    // that draws into the plot other than a batch's own steps forgets it.
    struct Ink {
        bool known = false;
        const void* picture = nullptr;
        RECT plot{};
        COLORREF background = 0;
        int words = 0;                     // 64-row words per column
        std::vector<std::uint64_t> bits;   // column L + 1 first
    };
    bool InkKnown() const;
    void ForgetInk() { m_ink.known = false; }
    void TakeInk();
    void ScanInk(int x0, int x1, int y0, int y1);
    void ShiftInk(int s);
    std::vector<std::uint64_t> InkRows() const;
    void PaintRows(const std::vector<std::uint64_t>& rows);
    // The grid picture, then the plot picture OR-ed over it, into `dc` at r.
    void ShowPictures(CDC& dc, const CRect& r);

    void DistributeStep();
    void TakeValues(const double* values, bool bKeepHistory, bool bApplyDivisor);
    void ScrollPlot(int s);
    void DrawStep(int shift);
    bool PlotAreaUsable() const { return m_nPlotWidth > 0 && m_nPlotHeight > 0; }
    void DrawPlotFrameAndGrid();
    void DrawAxisTexts(COLORREF crFace, COLORREF crText);
    void DrawLegend(COLORREF crFace, COLORREF crText);

    Ink m_ink;
    // Per channel, the rows its steps drew on since a batch last reset them
    // (first > second: none).
    std::vector<std::pair<int, int>> m_drawnRows;
};
