// COScopeCtrl feed: AddSamples and AddSamplesBatch, the step distribution,
// PlotStep and ReplayHistory. Everything here draws into the plot picture (m_dcPlot);
// the paint ORs it over the grid picture.
//
// Pixel rules of a plot step (L, T, R, B the plot rectangle, inclusive):
//   scroll     columns L+1..R, rows T..B move left by the step s; column L
//              never changes; the s columns uncovered at the right are cleared
//   segment    from (R - s, y0) to (R, y1); LineTo leaves out its end point,
//              so the end is pushed one pixel further along the major axis
//   top row    a trace that reaches row T is wiped there, as if outside
//   bottom row a trace on row B stays: B belongs to the plot
//   clean-up   strips above T and below B are never scrolled, so every
//              segment that touches them clears them round its columns
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "scope/oscope_ctrl.h"

namespace {

// Pixel offsets beyond this are clamped before the conversion to int, so that
// any value (also infinities) maps to a row that fits comfortably in 32 bits,
// far outside every picture. NaN maps to the low end: far below the plot.
constexpr double kMaxPixelOffset = 16777216.0;  // 2^24

}  // namespace

int COScopeCtrl::ValueToY(const ScopeChannel& ch, double v) const {
    double dOffset = (v - ch.dLower) * ch.dPixelsPerUnit;
    if (std::isnan(dOffset))
        dOffset = -kMaxPixelOffset;
    dOffset = std::clamp(dOffset, -kMaxPixelOffset, kMaxPixelOffset);
    return m_rectPlot.bottom - static_cast<int>(dOffset);  // truncates toward 0
}

// One value per channel becomes the channel's current value, and joins its
// history when asked.
void COScopeCtrl::TakeValues(const double* values, bool bKeepHistory, bool bApplyDivisor) {
    for (int i = 0; i < m_nChannels; ++i) {
        ScopeChannel& ch = m_pChannels[i];
        ch.dValue = bApplyDivisor ? values[i] / static_cast<double>(ch.nDivisor) : values[i];
        if (bKeepHistory) {
            ch.lstHistory.AddTail(ch.dValue);
            // A history never empties, whatever the limit says.
            const int nLimit = std::max(m_nHistoryLimit, 1);
            while (ch.lstHistory.GetCount() > nLimit)
                ch.lstHistory.RemoveHead();
        }
    }
}

void COScopeCtrl::AddSamples(const double* values, bool bInvalidate, bool bKeepHistory,
                             bool bApplyDivisor) {
    TakeValues(values, bKeepHistory, bApplyDivisor);
    if (!m_bDrawEnabled)
        return;
    if (m_nSamplesPerPlot > 1)
        DistributeStep();
    PlotStep();
    if (bInvalidate && m_bWindowReady && m_hWnd)
        InvalidateRect(nullptr, TRUE);
}

// `count` samples of one value per channel each (values[k * channels + i]),
// with the picture AddSamples would leave after each of them in turn, but
// with one scroll for many steps: the plot moves left by the steps' sum at
// once, and each step's segments are drawn as far left of the edge as the
// steps after it would have scrolled them. This holds because everything a
// step draws outside the scrolled block (the strips above and below it) is
// cleared again by that step: those strips stay background, shifted or not.
// Steps go in groups whose scroll leaves every segment inside the block;
// a step wider than that is drawn the ordinary way.
void COScopeCtrl::AddSamplesBatch(const double* values, int count, bool bInvalidate, bool bKeepHistory,
                                  bool bApplyDivisor) {
    if (count <= 0 || m_nChannels <= 0)
        return;
    const auto n = static_cast<size_t>(m_nChannels);
    // The values as taken (divided), kept to be drawn step by step below.
    std::vector<double> taken(static_cast<size_t>(count) * n);
    std::vector<int> steps(static_cast<size_t>(count));
    auto setValues = [&](int k) {
        for (int i = 0; i < m_nChannels; ++i)
            m_pChannels[i].dValue = taken[static_cast<size_t>(k) * n + static_cast<size_t>(i)];
    };
    for (int k = 0; k < count; ++k) {
        TakeValues(values + static_cast<size_t>(k) * n, bKeepHistory, bApplyDivisor);
        for (int i = 0; i < m_nChannels; ++i)
            taken[static_cast<size_t>(k) * n + static_cast<size_t>(i)] = m_pChannels[i].dValue;
        if (m_bDrawEnabled && m_nSamplesPerPlot > 1)
            DistributeStep();
        steps[static_cast<size_t>(k)] = m_nStepPixels;
    }
    if (!m_bDrawEnabled)
        return;

    bool wholeClient = false;
    // The rows that hold ink before the batch: they, and those that hold it
    // after, are all a paint has to show again.
    std::vector<std::uint64_t> inkBefore;
    if (m_dcPlot.GetSafeHdc() && PlotAreaUsable()) {
        if (!InkKnown())
            TakeInk();
        if (InkKnown())
            inkBefore = InkRows();
        // A segment reaches one column left of its step and its clean-up one
        // more; the group's scroll must leave both right of column L.
        const int room = m_rectPlot.right - m_rectPlot.left - 3;
        int k = 0;
        while (k < count) {
            int end = k, sum = 0;
            while (end < count && sum + std::max(steps[static_cast<size_t>(end)], 0) <= room)
                sum += std::max(steps[static_cast<size_t>(end++)], 0);
            if (end == k) {  // one step too wide for a group: it may draw left of the block
                wholeClient = true;
                setValues(k);
                m_nStepPixels = steps[static_cast<size_t>(k)];
                PlotStep();
                ++k;
                continue;
            }
            // Ink forgotten by a wide step above is looked for again.
            if (!InkKnown())
                TakeInk();
            const int groupScroll = sum;
            m_drawnRows.assign(static_cast<size_t>(m_nChannels), {m_rectPlot.bottom + 1, m_rectPlot.top - 1});
            ScrollPlot(sum);
            for (; k < end; ++k) {
                setValues(k);
                m_nStepPixels = steps[static_cast<size_t>(k)];
                sum -= std::max(m_nStepPixels, 0);
                DrawStep(sum);
            }
            // What the scroll moved kept its ink; the steps' segments lie in
            // their columns and rows (their clean-up only clears).
            if (InkKnown())
                for (const auto& [top, bottom] : m_drawnRows)
                    ScanInk(m_rectPlot.right - groupScroll - 2, m_rectPlot.right, top, bottom);
        }
    }
    setValues(count - 1);
    // Grouped steps change only the scrolled block (the strips round it stay
    // background), and in it only the rows with ink before or after.
    if (bInvalidate && m_bWindowReady && m_hWnd) {
        if (!wholeClient && !inkBefore.empty() && InkKnown() && IsWindowVisible()) {
            const std::vector<std::uint64_t> inkAfter = InkRows();
            for (size_t i = 0; i < inkBefore.size(); ++i)
                inkBefore[i] |= inkAfter[i];
            PaintRows(inkBefore);
        } else {
            CRect rcBlock(m_rectPlot.left + 1, m_rectPlot.top, m_rectPlot.right + 1, m_rectPlot.bottom + 1);
            InvalidateRect(wholeClient ? nullptr : &rcBlock, TRUE);
        }
    }
}

// A cycle of N = m_nSamplesPerPlot samples scrolls the plot by its whole
// width in N - 1 steps. Each step is the pixels still to go, plus what the
// last division left over, divided by the steps still to come; the last step
// takes the rest. A width of 10 in four steps goes 2 3 3 2; a width of 7 in
// two steps goes 3 4. With N below 2 a cycle has no steps: the callers do not
// come here then.
void COScopeCtrl::DistributeStep() {
    if (m_nStepsLeft <= 0) {
        m_nStepsLeft = m_nSamplesPerPlot - 1;
        m_nPixelsLeft = std::max(m_nPlotWidth, 0);  // no negative steps
        m_nStepRemainder = 0;
    }
    const int t = m_nStepRemainder + m_nPixelsLeft;
    m_nStepPixels = t / m_nStepsLeft;
    m_nStepRemainder = t % m_nStepsLeft;
    if (m_nStepsLeft == 1)
        m_nStepPixels = m_nPixelsLeft;
    m_nPixelsLeft -= m_nStepPixels;
    --m_nStepsLeft;
}

void COScopeCtrl::PlotStep() {
    // No picture yet, or a client too small for a plot: nothing to draw.
    if (!m_dcPlot.GetSafeHdc() || !PlotAreaUsable())
        return;
    // A step drawn alone may reach anywhere: the ink is looked for again.
    ForgetInk();
    ScrollPlot(m_nStepPixels);
    DrawStep(0);
}

// The segments of one step (m_nStepPixels wide) ending at column R - shift:
// a step drawn `shift` columns left of the edge is what later scrolls by
// `shift` columns in all would have made of it at the edge.
void COScopeCtrl::DrawStep(int shift) {
    const int s = m_nStepPixels;
    const int T = m_rectPlot.top, R = m_rectPlot.right - shift, B = m_rectPlot.bottom;

    for (int i = 0; i < m_nChannels; ++i) {
        ScopeChannel& ch = m_pChannels[i];
        const HPEN hOldPen = m_dcPlot.SelectObject(&ch.penTrace);

        const int x0 = R - s;
        const int y0 = ch.nLastY > 0 ? ch.nLastY : ValueToY(ch, ch.dLastDrawn);
        if (!ch.bBars)
            m_dcPlot.MoveTo(x0, y0);

        int x1 = R;
        int y1 = ValueToY(ch, ch.dValue);
        ch.nLastY = y1;

        // The rows this step may draw on: its ends, one row more for the
        // lengthening, and half a wide pen's width.
        const auto* pen = static_cast<const gdi::PenObject*>(ch.penTrace.GetSafeHandle());
        const int margin = 1 + (pen ? std::max(pen->width, 0) / 2 + 1 : 0);
        const int yFrom = ch.bBars ? B : y0;
        if (static_cast<size_t>(i) < m_drawnRows.size()) {
            auto& [top, bottom] = m_drawnRows[static_cast<size_t>(i)];
            top = std::min(top, std::min(yFrom, y1) - margin);
            bottom = std::max(bottom, std::max(yFrom, y1) + margin);
        }

        if (ch.bBars) {
            // From the bottom row up to y1, y1 itself left out.
            m_dcPlot.MoveTo(x1, B);
            m_dcPlot.LineTo(x1, y1);
        } else {
            // Lengthen by one pixel along the major axis, away from the start,
            // so the segment still reaches column R (flat) or row y1 (steep).
            const int dx = x0 - x1;
            const int dy = y0 - y1;
            if (std::abs(dx) > std::abs(dy))
                x1 += dx <= 0 ? 1 : -1;
            else
                y1 += dy <= 0 ? 1 : -1;
            m_dcPlot.LineTo(x1, y1);
        }
        if (hOldPen)
            m_dcPlot.SelectObject(hOldPen);

        if (y0 <= T || y1 <= T) {
            CRect rcAbove(x0 - 1, m_rectClient.top, x1 + 5, T + 1);
            m_dcPlot.FillSolidRect(&rcAbove, m_crBackground);
        }
        if (y0 > B || y1 > B) {
            CRect rcBelow(x0 - 1, B + 1, x1 + 5, m_rectClient.bottom + 1);
            m_dcPlot.FillSolidRect(&rcBelow, m_crBackground);
        }
        ch.dLastDrawn = ch.dValue;
    }
}

void COScopeCtrl::ReplayHistory() {
    for (int i = 0; i < m_nChannels; ++i) {
        m_pChannels[i].dLastDrawn = 0.0;
        m_pChannels[i].nLastY = -1;
    }

    if (m_nChannels > 0) {
        std::vector<double> values(static_cast<size_t>(m_nChannels));
        std::vector<POSITION> positions(static_cast<size_t>(m_nChannels));

        // Only the newest entries that fit the width: E = min(H, width / s + 1).
        // A step of 0 counts as 1 here.
        const int H = m_pChannels[0].lstHistory.GetCount();
        const int nStep = std::max(m_nStepPixels, 1);
        const int E = std::min(H, m_nPlotWidth / nStep + 1);
        const int k = H - E;
        for (int j = 0; j < m_nChannels; ++j)
            positions[j] = m_pChannels[j].lstHistory.FindIndex(k);

        while (positions[0]) {
            for (int j = 0; j < m_nChannels; ++j) {
                // Histories all have the same length; one that ran short keeps
                // its channel's current value.
                values[j] = positions[j] ? m_pChannels[j].lstHistory.GetNext(positions[j])
                                         : m_pChannels[j].dValue;
            }
            for (int j = 0; j < m_nChannels; ++j)
                m_pChannels[j].dValue = values[j];
            if (m_bDrawEnabled) {
                if (m_nSamplesPerPlot > 1)
                    DistributeStep();
                PlotStep();
            }
        }
    }

    if (m_hWnd)
        InvalidateRect(nullptr, TRUE);
}
