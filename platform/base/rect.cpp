// Rectangle helpers. Rectangles exclude their right and bottom edges, so a
// rectangle with right <= left or bottom <= top holds no pixel; empty results
// come back as all zeros.

#include <algorithm>

#include "types.h"

bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top),
           std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{};
        return false;
    }
    *out = r;
    return true;
}

bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
    const bool aEmpty = IsRectEmpty(a);
    const bool bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *out = RECT{};
        return false;
    }
    if (aEmpty) { *out = *b; return true; }
    if (bEmpty) { *out = *a; return true; }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return true;
}
