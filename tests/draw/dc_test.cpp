// Window contexts: a surface they do not own, an origin and a clip in
// surface pixels. Every operation stays inside the clip and reports what it
// changed through the surface's dirty rectangle.

#include <functional>

#include "pixels.h"
#include "platform/draw/icon.h"

namespace {

HICON SolidIcon(COLORREF rgbWithCoverage) {
    auto* icon = new ICONOBJ;
    auto img = std::make_unique<gdi::BitmapObject>();
    img->width = img->height = 32;
    img->bits.assign(32 * 32, rgbWithCoverage);
    icon->images.push_back(std::move(img));
    return icon;
}

}  // namespace

TEST(WindowContext, OperationsStayInTheClipAndMarkWhatTheyChange) {
    const POINT origin{3, 2};
    const RECT clip{5, 4, 17, 13};
    std::unique_ptr<ICONOBJ> icon(SolidIcon(0xFF00FF00));
    CPen wide(PS_SOLID, 3, kInk);
    CBrush brush(kFill);
    CFont rotated;
    rotated.CreateFont(-12, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");

    struct Op {
        const char* name;
        std::function<void(CDC&)> run;
    };
    const Op ops[] = {
        {"fill", [](CDC& dc) { dc.FillSolidRect(-10, -10, 100, 100, kInk); }},
        {"line", [](CDC& dc) { dc.MoveTo(-5, -3); dc.LineTo(30, 17); }},
        {"wide line", [&](CDC& dc) { HPEN o = dc.SelectObject(&wide); dc.MoveTo(0, 5); dc.LineTo(25, 5); dc.SelectObject(o); }},
        {"ellipse", [&](CDC& dc) { HBRUSH o = dc.SelectObject(&brush); dc.Ellipse(-2, -2, 12, 12); dc.SelectObject(o); }},
        {"rectangle", [](CDC& dc) { dc.Rectangle(0, 0, 20, 20); }},
        {"fill rect", [&](CDC& dc) { CRect r(-3, 0, 8, 30); dc.FillRect(&r, &brush); }},
        {"pixels", [](CDC& dc) { for (int i = -4; i < 20; ++i) dc.SetPixel(i, i, kInk); }},
        {"edge", [](CDC& dc) { CRect r(0, 0, 14, 12); dc.DrawEdge(r, EDGE_SUNKEN, BF_RECT); }},
        {"3d rect", [](CDC& dc) { CRect r(3, 3, 30, 8); dc.Draw3dRect(&r, kInk, kFill); }},
        {"focus", [](CDC& dc) { CRect r(1, 1, 12, 9); dc.DrawFocusRect(&r); }},
        {"text", [](CDC& dc) { dc.TextOut(0, 0, CString("Wide text here")); }},
        {"rotated text", [&](CDC& dc) { HFONT o = dc.SelectObject(&rotated); dc.TextOut(4, 14, CString("Value")); dc.SelectObject(o); }},
        {"draw text", [](CDC& dc) { CRect r(-4, -2, 40, 30); dc.DrawText(CString("Some\nlines of &text"), r, DT_CENTER); }},
        {"scroll", [](CDC& dc) { CRect r(-5, -5, 40, 40); dc.ScrollDC(-3, 2, &r, &r, nullptr, nullptr); }},
        {"icon", [&](CDC& dc) { dc.DrawIcon(-4, -4, icon.get()); }},
        {"icon scaled", [&](CDC& dc) { dc.DrawIconEx(6, 3, icon.get(), 16, 16); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        PixelBox surface(24, 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x) surface.Bits()->row(y)[x] = RGB(x * 9, y * 13, 77);
        surface.Bits()->dirty = RECT{};
        const std::vector<COLORREF> before = surface.Snapshot();
        {
            CDC dc;
            dc.Attach(gdi::CreateWindowDC(surface.Bits(), origin, clip));
            op.run(dc);
            dc.DeleteDC();
        }
        const RECT changed = ChangedBox(before, surface.Snapshot(), 24);
        ASSERT_FALSE(IsRectEmpty(&changed)) << "nothing drawn";
        RECT inside;
        IntersectRect(&inside, &changed, &clip);
        EXPECT_EQ(CRect(inside), CRect(changed)) << "changed " << RectText(changed) << " outside the clip";
        IntersectRect(&inside, &changed, &surface.Bits()->dirty);
        EXPECT_EQ(CRect(inside), CRect(changed))
            << "changed " << RectText(changed) << " dirty " << RectText(surface.Bits()->dirty);
    }
}

TEST(WindowContext, LogicalCoordinatesStartAtTheOrigin) {
    PixelBox surface(10, 8);
    CDC dc;
    dc.Attach(gdi::CreateWindowDC(surface.Bits(), POINT{4, 3}, RECT{0, 0, 10, 8}));
    dc.SetPixel(0, 0, kInk);
    dc.SetPixel(-4, -3, kFill);
    EXPECT_EQ(surface.At(4, 3), kInk);
    EXPECT_EQ(surface.At(0, 0), kFill);
    EXPECT_EQ(dc.GetPixel(0, 0), kInk);
    dc.DeleteDC();
    EXPECT_EQ(surface.Bits()->width, 10) << "the surface outlives its contexts";
}

TEST(WindowContext, ClipBeyondTheSurfaceIsCutToIt) {
    PixelBox surface(6, 4);
    CDC dc;
    dc.Attach(gdi::CreateWindowDC(surface.Bits(), POINT{}, RECT{-10, -10, 100, 100}));
    dc.FillSolidRect(-50, -50, 200, 200, kInk);
    dc.DeleteDC();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(surface.At(x, y), kInk);
    EXPECT_EQ(CRect(surface.Bits()->dirty), CRect(0, 0, 6, 4));
}

TEST(MarkDirty, UnitesRectanglesWithinTheBitmap) {
    PixelBox box(20, 10);
    gdi::MarkDirty(box.Bits(), RECT{2, 2, 4, 4});
    gdi::MarkDirty(box.Bits(), RECT{10, 1, 30, 3});
    gdi::MarkDirty(box.Bits(), RECT{5, 5, 5, 9});  // empty: no effect
    EXPECT_EQ(CRect(box.Bits()->dirty), CRect(2, 1, 20, 4));
}
