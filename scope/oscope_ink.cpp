// The plot's ink: which rows of the plot block (columns L + 1..R, rows T..B)
// hold something other than the background, column by column, so that a
// batch of samples scrolls, and repaints, only those rows.
//
// Why that shows the same pixels: the block shows grid | plot. A row of the
// block whose plot pixels are all background before a scroll is background
// after it too, so only rows with ink need moving; and a pixel whose plot
// pixel is background before and after a batch shows the same grid pixel,
// so only rows that held ink or hold it now need painting again. Anything
// else that drew over the block (a parent drawing across it, say) makes the
// next batch paint the whole block, as every batch used to.
#include <algorithm>

#include "scope/oscope_ctrl.h"

#include "platform/draw/dc.h"
#include "platform/win/paint_dc.h"

namespace {

// Calls f(first, last) for each run of set bits among the first `count`.
template <typename F>
void ForEachRun(const std::vector<std::uint64_t>& bits, int count, F f) {
    int y = 0;
    while (y < count) {
        if (!(bits[static_cast<size_t>(y / 64)] >> (y % 64) & 1u)) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < count && (bits[static_cast<size_t>(y / 64)] >> (y % 64) & 1u)) ++y;
        f(first, y - 1);
    }
}

}  // namespace

bool COScopeCtrl::InkKnown() const {
    const RECT& p = m_ink.plot;
    const RECT& q = m_rectPlot;
    return m_ink.known && m_ink.picture == m_bmpPlot.GetSafeHandle() && m_ink.background == m_crBackground &&
           p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
}

// Looks at the whole block.
void COScopeCtrl::TakeInk() {
    m_ink.known = false;
    if (!m_dcPlot.GetSafeHdc() || !m_bmpPlot.GetSafeHandle() || !PlotAreaUsable())
        return;
    const int columns = m_rectPlot.right - m_rectPlot.left;
    const int rows = m_rectPlot.bottom - m_rectPlot.top + 1;
    m_ink.picture = m_bmpPlot.GetSafeHandle();
    m_ink.plot = m_rectPlot;
    m_ink.background = m_crBackground;
    m_ink.words = (rows + 63) / 64;
    m_ink.bits.assign(static_cast<size_t>(columns) * static_cast<size_t>(m_ink.words), 0);
    m_ink.known = true;
    ScanInk(m_rectPlot.left + 1, m_rectPlot.right, m_rectPlot.top, m_rectPlot.bottom);
}

// Adds the ink found in columns x0..x1, rows y0..y1 of the block (logical;
// at a scale above 1 a logical pixel holds ink when any of its device pixels
// does). Bits already set stay: a row marked that no longer holds ink only
// costs a row painted for nothing.
void COScopeCtrl::ScanInk(int x0, int x1, int y0, int y1) {
    const auto* bmp = static_cast<const gdi::BitmapObject*>(m_bmpPlot.GetSafeHandle());
    const int L = m_rectPlot.left, T = m_rectPlot.top, R = m_rectPlot.right, B = m_rectPlot.bottom;
    x0 = std::max(x0, L + 1);
    x1 = std::min(x1, R);
    y0 = std::max(y0, T);
    y1 = std::min(y1, B);
    if (!bmp || x0 > x1 || y0 > y1)
        return;
    const auto words = static_cast<size_t>(m_ink.words);
    const int sc = bmp->scale;
    const COLORREF bg = m_crBackground;
    for (int y = y0; y <= y1; ++y) {
        const size_t word = static_cast<size_t>(y - T) / 64;
        const std::uint64_t bit = std::uint64_t{1} << ((y - T) % 64);
        for (int dy = std::max(y * sc, 0); dy < std::min((y + 1) * sc, bmp->height); ++dy) {
            const COLORREF* row = bmp->row(dy);
            for (int x = x0; x <= x1; ++x) {
                std::uint64_t& bits = m_ink.bits[static_cast<size_t>(x - L - 1) * words + word];
                for (int dx = std::max(x * sc, 0); dx < std::min((x + 1) * sc, bmp->width); ++dx)
                    if (row[dx] != bg) {
                        bits |= bit;
                        break;
                    }
            }
        }
    }
}

// The block's columns moved left by s; the s at the right are background.
void COScopeCtrl::ShiftInk(int s) {
    const auto columns = m_ink.bits.size() / static_cast<size_t>(std::max(m_ink.words, 1));
    const auto n = std::min(static_cast<size_t>(std::max(s, 0)), columns) * static_cast<size_t>(m_ink.words);
    std::move(m_ink.bits.begin() + static_cast<std::ptrdiff_t>(n), m_ink.bits.end(), m_ink.bits.begin());
    std::fill(m_ink.bits.end() - static_cast<std::ptrdiff_t>(n), m_ink.bits.end(), 0);
}

// The rows (bit y - T) that hold ink in any column.
std::vector<std::uint64_t> COScopeCtrl::InkRows() const {
    const auto words = static_cast<size_t>(m_ink.words);
    std::vector<std::uint64_t> rows(words, 0);
    for (size_t c = 0; c < m_ink.bits.size(); c += words)
        for (size_t w = 0; w < words; ++w) rows[w] |= m_ink.bits[c + w];
    return rows;
}

// Columns L + 1..R move left by s in the rows that hold ink; the s columns
// uncovered at the right are cleared there. Without the ink known, in all
// rows T..B.
void COScopeCtrl::ScrollPlot(int s) {
    const int L = m_rectPlot.left, T = m_rectPlot.top, R = m_rectPlot.right, B = m_rectPlot.bottom;
    if (s <= 0)
        return;
    auto scrollRows = [&](int top, int bottom) {
        CRect rcScroll(L + 1, top, R + 1, bottom + 1);
        m_dcPlot.ScrollDC(-s, 0, &rcScroll, &rcScroll, nullptr, nullptr);
        CRect rcUncovered(R - s + 1, top, R + 1, bottom + 1);
        m_dcPlot.FillSolidRect(&rcUncovered, m_crBackground);
    };
    if (!InkKnown()) {
        scrollRows(T, B);
        return;
    }
    ForEachRun(InkRows(), B - T + 1, [&](int first, int last) { scrollRows(T + first, T + last); });
    ShiftInk(s);
}

// Paints grid | plot again in the block's rows set in `rows` (bit y - T),
// or in the whole block when anything else drew over it since the last time.
void COScopeCtrl::PaintRows(const std::vector<std::uint64_t>& rows) {
    const int L = m_rectPlot.left, T = m_rectPlot.top, R = m_rectPlot.right, B = m_rectPlot.bottom;
    const CRect block(L + 1, T, R + 1, B + 1);
    CClientDC dc(this);
    if (gdi::WatchDisturbed(dc.GetSafeHdc(), this, block))
        ShowPictures(dc, block);
    else
        ForEachRun(rows, B - T + 1,
                   [&](int first, int last) { ShowPictures(dc, CRect(L + 1, T + first, R + 1, T + last + 1)); });
    gdi::WatchReset(dc.GetSafeHdc(), this, block);
}
