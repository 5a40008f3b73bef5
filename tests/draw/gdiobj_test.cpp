// Graphic objects and contexts: what a new memory context holds, what
// SelectObject hands back, deletion of objects still selected, stock
// objects, fonts by point size, GetObject and the system colours.

#include <cstring>

#include "pixels.h"

namespace {

// A bitmap that records when it is freed.
struct WatchedBitmap : gdi::BitmapObject {
    explicit WatchedBitmap(bool* freed) : freed(freed) {
        width = height = 2;
        bits.assign(4, 0);
    }
    ~WatchedBitmap() override { *freed = true; }
    bool* freed;
};

struct WatchedPen : gdi::PenObject {
    explicit WatchedPen(bool* freed) : freed(freed) {}
    ~WatchedPen() override { *freed = true; }
    bool* freed;
};

}  // namespace

TEST(MemoryContext, StartsWithTheDefaults) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(0, 0));

    const HDC h = dc.GetSafeHdc();
    ASSERT_NE(h->pen, nullptr);
    EXPECT_EQ(h->pen->style, PS_SOLID);
    EXPECT_LE(h->pen->width, 1);
    EXPECT_EQ(h->pen->color, RGB(0, 0, 0));
    ASSERT_NE(h->brush, nullptr);
    EXPECT_FALSE(h->brush->null);
    EXPECT_EQ(h->brush->color, RGB(255, 255, 255));
    ASSERT_EQ(h->font, GetSystemFont());
    EXPECT_EQ(h->font->lf.lfHeight, -12);
    EXPECT_STREQ(h->font->lf.lfFaceName, "MS Shell Dlg");
    ASSERT_NE(h->bitmap, nullptr);
    EXPECT_EQ(h->bitmap->width, 1);
    EXPECT_EQ(h->bitmap->height, 1);
    EXPECT_NE(dc.GetPixel(0, 0), CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(1, 0), CLR_INVALID);

    CDC other;
    other.CreateCompatibleDC(&dc);
    EXPECT_NE(other.GetSafeHdc()->bitmap, h->bitmap) << "each context has a 1x1 bitmap of its own";
}

TEST(SelectObject, ReturnsTheDisplacedObjectOfTheSameKind) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CPen pen1(PS_SOLID, 1, kInk), pen2(PS_SOLID, 2, kFill);
    CBrush brush(kFill);
    CFont font;
    font.CreatePointFont(80, "MS Shell Dlg");
    CBitmap bmp1, bmp2;
    bmp1.CreateBitmap(3, 3);
    bmp2.CreateBitmap(4, 4);

    const HPEN stockPen = dc.SelectObject(&pen1);
    EXPECT_EQ(stockPen, gdi::StockBlackPen());
    EXPECT_EQ(dc.SelectObject(&pen2), static_cast<HPEN>(pen1));
    const HBRUSH stockBrush = dc.SelectObject(&brush);
    EXPECT_EQ(stockBrush, gdi::StockWhiteBrush());
    EXPECT_EQ(dc.SelectObject(&font), GetSystemFont());
    const HBITMAP original = dc.SelectObject(&bmp1);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->width, 1);
    EXPECT_EQ(dc.SelectObject(&bmp2), static_cast<HBITMAP>(bmp1));
    // The generic form dispatches on the kind.
    EXPECT_EQ(::SelectObject(dc, static_cast<HGDIOBJ>(static_cast<HPEN>(pen1))), static_cast<HGDIOBJ>(static_cast<HPEN>(pen2)));

    dc.SelectObject(stockPen);
    dc.SelectObject(stockBrush);
    dc.SelectObject(GetSystemFont());
    EXPECT_EQ(dc.SelectObject(original), static_cast<HBITMAP>(bmp2));
}

// A bitmap held by a context is not freed under it: the delete waits until
// the context lets go (deselect or DeleteDC).
TEST(DeleteObject, BitmapSelectedInAContextSurvivesUntilDeselected) {
    for (bool byDeleteDC : {false, true}) {
        bool freed = false;
        auto* bmp = new WatchedBitmap(&freed);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        const HBITMAP old = dc.SelectObject(static_cast<HBITMAP>(bmp));
        {
            CBitmap holder;
            holder.Attach(bmp);
            EXPECT_TRUE(holder.DeleteObject());
            EXPECT_EQ(holder.GetSafeHandle(), nullptr);
        }
        EXPECT_FALSE(freed);
        dc.SetPixel(1, 1, kInk);  // still drawable
        EXPECT_EQ(bmp->row(1)[1], kInk);
        if (byDeleteDC) dc.DeleteDC();
        else dc.SelectObject(old);
        EXPECT_TRUE(freed) << (byDeleteDC ? "DeleteDC" : "deselect");
    }
}

TEST(DeleteObject, PenHeldByTwoContextsIsFreedWhenBothLetGo) {
    bool freed = false;
    auto* pen = new WatchedPen(&freed);
    CDC a, b;
    a.CreateCompatibleDC(nullptr);
    b.CreateCompatibleDC(nullptr);
    a.SelectObject(static_cast<HPEN>(pen));
    const HPEN oldB = b.SelectObject(static_cast<HPEN>(pen));
    EXPECT_TRUE(DeleteObject(pen));
    a.SelectObject(gdi::StockBlackPen());
    EXPECT_FALSE(freed);
    b.SelectObject(oldB);
    EXPECT_TRUE(freed);
}

TEST(DeleteObject, UnselectedObjectIsFreedAtOnce) {
    bool freed = false;
    EXPECT_TRUE(DeleteObject(new WatchedPen(&freed)));
    EXPECT_TRUE(freed);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(DeleteObject, StockObjectsStay) {
    EXPECT_TRUE(DeleteObject(gdi::StockBlackPen()));
    EXPECT_TRUE(DeleteObject(gdi::StockWhiteBrush()));
    EXPECT_TRUE(DeleteObject(GetSystemFont()));
    EXPECT_EQ(gdi::StockBlackPen()->color, RGB(0, 0, 0));
    EXPECT_EQ(GetSystemFont()->lf.lfHeight, -12);
}

// The pattern of the chart's pictures: the displaced 1x1 bitmap is kept in
// a CBitmap and selected back before the context goes. Deleting it through
// that holder meanwhile must not free it under the context.
TEST(DeleteObject, DisplacedDefaultBitmapBehavesAsStockWhileItsContextLives) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap picture, oldHolder;
    picture.CreateBitmap(5, 5);
    oldHolder.Attach(dc.SelectObject(&picture));
    const HBITMAP original = static_cast<HBITMAP>(oldHolder.GetSafeHandle());
    EXPECT_TRUE(DeleteObject(original));
    dc.SelectObject(static_cast<HBITMAP>(oldHolder.Detach()));
    EXPECT_EQ(dc.GetSafeHdc()->bitmap, original);
    EXPECT_EQ(dc.GetPixel(0, 0), 0u);
    EXPECT_TRUE(picture.DeleteObject());
    dc.DeleteDC();  // frees the 1x1 bitmap (the leak checker would see it otherwise)
}

TEST(SelectObject, BitmapsGoOnlyIntoOneMemoryContext) {
    CBitmap bmp;
    bmp.CreateBitmap(2, 2);
    CDC a, b;
    a.CreateCompatibleDC(nullptr);
    b.CreateCompatibleDC(nullptr);
    const HBITMAP old = a.SelectObject(&bmp);
    EXPECT_EQ(b.SelectObject(&bmp), nullptr);
    HBITMAP surface = static_cast<HBITMAP>(bmp.GetSafeHandle());
    a.SelectObject(old);
    CBitmap screen;
    screen.CreateBitmap(4, 4);
    HDC window = gdi::CreateWindowDC(static_cast<HBITMAP>(screen.GetSafeHandle()), POINT{}, RECT{0, 0, 4, 4});
    EXPECT_EQ(SelectObject(window, surface), nullptr) << "window contexts take no bitmap";
    DeleteDC(window);
}

TEST(Fonts, PointSizesGiveNegativePixelHeightsAt96Dpi) {
    struct Case {
        int tenths;
        LONG height;
    };
    for (const Case& k : {Case{80, -11}, Case{90, -12}, Case{100, -13}, Case{120, -16}, Case{75, -10}, Case{0, 0}}) {
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(k.tenths, "MS Shell Dlg"));
        LOGFONT lf{};
        EXPECT_EQ(font.GetObject(sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfHeight, k.height) << k.tenths << " tenths";
        EXPECT_EQ(lf.lfWeight, FW_NORMAL);
        EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
    }
}

TEST(Fonts, GetObjectCopiesTheLogfontGivenToCreateFont) {
    CFont font;
    ASSERT_TRUE(font.CreateFont(12, 0, 900, 900, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "MS Shell Dlg"));
    LOGFONT lf;
    std::memset(&lf, 0x5A, sizeof lf);
    EXPECT_EQ(GetObject(font.GetSafeHandle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
    EXPECT_EQ(GetObject(font.GetSafeHandle(), 0, nullptr), static_cast<int>(sizeof lf));
    CFont none;
    EXPECT_EQ(none.GetObject(sizeof lf, &lf), 0);
    // Face names longer than the field are cut and stay terminated.
    CFont longName;
    longName.CreateFont(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "A face name that is far too long for the field");
    LOGFONT cut;
    longName.GetObject(sizeof cut, &cut);
    EXPECT_EQ(std::strlen(cut.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
}

TEST(SysColors, LightPaletteAndReplacement) {
    struct Case {
        int index;
        COLORREF color;
    };
    const Case cases[] = {
        {COLOR_BTNFACE, RGB(240, 240, 240)}, {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},    {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_3DSHADOW, RGB(160, 160, 160)}, {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
        {COLOR_3DLIGHT, RGB(227, 227, 227)}, {COLOR_3DHILIGHT, RGB(255, 255, 255)},
        {COLOR_HIGHLIGHT, RGB(0, 120, 215)}, {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_GRAYTEXT, RGB(109, 109, 109)}, {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
    };
    for (const Case& k : cases) EXPECT_EQ(GetSysColor(k.index), k.color) << "index " << k.index;
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(1000), 0u);

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    SetSysColor(COLOR_BTNFACE, 0xFF102030);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x102030u);
    SetSysColor(COLOR_BTNFACE, face);
}

TEST(Wrappers, CallsWithoutAContextOrObjectDoNothing) {
    CDC dc;
    CRect r(0, 0, 5, 5);
    EXPECT_FALSE(dc.LineTo(3, 3));
    EXPECT_FALSE(dc.Ellipse(&r));
    EXPECT_FALSE(dc.TextOut(0, 0, CString("x")));
    EXPECT_EQ(dc.SetPixel(0, 0, kInk), CLR_INVALID);
    EXPECT_FALSE(dc.DeleteDC());
    dc.FillSolidRect(&r, kInk);
    EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);

    CPen pen;
    EXPECT_FALSE(pen.DeleteObject());
    EXPECT_EQ(CBitmap().GetSize().cx, 0);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, 7, 3);
    EXPECT_EQ(bmp.GetSize().cx, 7);
    EXPECT_EQ(bmp.GetSize().cy, 3);
    BITMAP bm{};
    EXPECT_EQ(GetObject(bmp.GetSafeHandle(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmBitsPixel, 32);
}
