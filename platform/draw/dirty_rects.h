// A few rectangles that together cover what changed in a picture. Changes
// far apart stay apart, so that two thin strips at the top and the bottom
// of a window are copied as two strips, not as the whole window between
// them. Rectangles that overlap or touch become one; past kMax a new one
// joins the rectangle it grows least.
#pragma once

#include <array>
#include <cstddef>

#include "../base/types.h"

namespace gdi {

class DirtyRects {
public:
    static constexpr int kMax = 8;

    void Add(const RECT& r);
    void Clear() { m_count = 0; }
    bool Empty() const { return m_count == 0; }
    int Count() const { return m_count; }
    // The smallest rectangle holding all of them (empty when none).
    RECT Bounds() const;

    const RECT* begin() const { return m_rects.data(); }
    const RECT* end() const { return m_rects.data() + m_count; }

private:
    void RemoveAt(int i) { m_rects[static_cast<size_t>(i)] = m_rects[static_cast<size_t>(--m_count)]; }

    std::array<RECT, kMax> m_rects{};
    int m_count = 0;
};

}  // namespace gdi
