#include "dirty_rects.h"

#include <cstdint>

namespace gdi {

namespace {

// Overlapping, or sharing an edge (a strip right below another joins it).
bool Meet(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

int64_t Area(const RECT& r) { return int64_t{r.right - r.left} * (r.bottom - r.top); }

}  // namespace

void DirtyRects::Add(const RECT& r) {
    if (IsRectEmpty(&r)) return;
    RECT add = r;
    // Whatever the grown rectangle now meets joins it too.
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < m_count; ++i) {
            if (!Meet(m_rects[static_cast<size_t>(i)], add)) continue;
            UnionRect(&add, &add, &m_rects[static_cast<size_t>(i)]);
            RemoveAt(i);
            merged = true;
            break;
        }
    }
    if (m_count == kMax) {
        // Full: the new one joins the rectangle it grows least. The grown
        // one may then overlap others, which costs pixels copied twice,
        // never one left out.
        int best = 0;
        int64_t bestGrowth = INT64_MAX;
        for (int i = 0; i < m_count; ++i) {
            RECT u;
            UnionRect(&u, &m_rects[static_cast<size_t>(i)], &add);
            const int64_t growth = Area(u) - Area(m_rects[static_cast<size_t>(i)]);
            if (growth < bestGrowth) {
                bestGrowth = growth;
                best = i;
            }
        }
        UnionRect(&add, &add, &m_rects[static_cast<size_t>(best)]);
        RemoveAt(best);
    }
    m_rects[static_cast<size_t>(m_count++)] = add;
}

RECT DirtyRects::Bounds() const {
    RECT b{};
    for (const RECT& r : *this) UnionRect(&b, &b, &r);
    return b;
}

}  // namespace gdi
