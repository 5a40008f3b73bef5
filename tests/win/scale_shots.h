// Pictures of a top-level window taken at scale 1 and at a larger scale, and
// what the two must have in common: outside the places that hold text (the
// caption, the insides of controls that show text) the larger one is the
// scale-1 picture with each pixel enlarged, exactly; inside them the text is
// rasterised at the larger scale, not enlarged.
//
//   Shot one = TakeShot(hb1, *box);   // under a HeadlessBackend of scale 1
//   Shot two = TakeShot(hb2, *box);   // ... of scale 2, same scenario
//   EXPECT_TRUE(SameGeometry(one, two));
//   EXPECT_TRUE(SharpText(one, two));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/win/controls/controls.h"
#include "platform/win/core/for_toolkit.h"

struct Shot {
    int scale = 1;
    int width = 0, height = 0;      // device pixels
    std::vector<COLORREF> pixels;   // as the screen shows the window
    std::vector<RECT> textAreas;    // logical, window coordinates
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where a window shows text or pictures drawn at the scale's own resolution:
// the caption (title, icon, close box) and every shown child: a push button
// inside its edges (it draws its raised edge itself, 3 pixels with the
// default frame), a group box along its title, any other control (texts,
// edits, lists, pictures) all of it. The rest (the window's frame, the
// children's edges, backgrounds) must be exactly the scale-1 picture enlarged.
inline void CollectTextAreas(HWND h, std::vector<RECT>& out) {
    for (HWND c : h->children) {
        if (!win::IsShown(c)) continue;
        RECT r = win::ClientInSurface(c);
        if (dynamic_cast<CButton*>(c->wnd)) r = RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        else if (dynamic_cast<CGroupBox*>(c->wnd)) r.bottom = std::min<LONG>(r.bottom, r.top + 16);
        out.push_back(r);
        CollectTextAreas(c, out);
    }
}

// What the screen shows of the window now (run it when everything is painted:
// in a step of the script, or after AfxPumpUntilIdle).
inline Shot TakeShot(backend::HeadlessBackend& hb, const CWnd& top) {
    Shot shot;
    const HWND h = win::Check(top.GetSafeHwnd());
    if (!h) return shot;
    shot.scale = hb.Scale();
    const RECT r = hb.WindowRect(h->backendId);
    shot.width = r.right - r.left;
    shot.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) shot.pixels.push_back(hb.ScreenPixel(x, y));
    shot.textAreas.push_back(win::CaptionRect(h));
    CollectTextAreas(h, shot.textAreas);
    return shot;
}

inline bool InText(const Shot& s, int lx, int ly) {
    for (const RECT& r : s.textAreas)
        if (PtInRect(&r, POINT{lx, ly})) return true;
    return false;
}

inline ::testing::AssertionResult SameGeometry(const Shot& one, const Shot& big) {
    const int k = big.scale / one.scale;
    if (one.width == 0 || big.width != one.width * k || big.height != one.height * k)
        return ::testing::AssertionFailure() << "window " << big.width << "x" << big.height << " at scale "
                                             << big.scale << ", " << one.width << "x" << one.height << " at 1";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            if (InText(one, x / k, y / k) || big.At(x, y) == one.At(x / k, y / k)) continue;
            if (wrong++ == 0)
                first = "device (" + std::to_string(x) + "," + std::to_string(y) + ") of logical (" +
                        std::to_string(x / k) + "," + std::to_string(y / k) + ")";
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels outside the text are not the scale-1 ones enlarged; first "
                                         << first;
}

// Inside the text areas: pixels where the larger picture is not the
// enlarged one, and k-by-k blocks that are not of one colour (glyph edges
// that step by one device pixel).
inline ::testing::AssertionResult SharpText(const Shot& one, const Shot& big, int atLeast = 50) {
    const int k = big.scale / one.scale;
    int split = 0;
    for (int y = 0; y + k <= big.height; y += k)
        for (int x = 0; x + k <= big.width; x += k) {
            if (!InText(one, x / k, y / k)) continue;
            const COLORREF c = big.At(x, y);
            bool uniform = true;
            for (int j = 0; j < k && uniform; ++j)
                for (int i = 0; i < k; ++i)
                    if (big.At(x + i, y + j) != c) uniform = false;
            split += !uniform;
        }
    if (split >= atLeast) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "only " << split << " blocks of the text split: enlarged, not drawn";
}
