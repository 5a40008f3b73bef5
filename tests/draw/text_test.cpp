// Text: alignment and the opaque cell, rotated labels, measuring, metrics,
// DrawText, bold, and Hangul through the fallback faces.

#include "pixels.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kCell = RGB(255, 255, 0);

struct FontScope {
    FontScope(CDC& dc, int height, int escapement = 0, int weight = FW_NORMAL, const char* face = "MS Shell Dlg")
        : dc(dc) {
        font.CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
        old = dc.SelectObject(&font);
    }
    ~FontScope() { dc.SelectObject(old); }
    CDC& dc;
    CFont font;
    HFONT old;
};

// Pixels that are neither paper nor the cell colour.
RECT InkBox(const PixelBox& box, COLORREF paper = kPaper, COLORREF cell = kCell) {
    RECT r{};
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x) {
            const COLORREF c = box.At(x, y);
            if (c == paper || c == cell) continue;
            const RECT px{x, y, x + 1, y + 1};
            UnionRect(&r, &r, &px);
        }
    return r;
}

int InkCount(const PixelBox& box, const RECT& area, COLORREF paper = kPaper) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += box.At(x, y) != paper;
    return n;
}

}  // namespace

// In OPAQUE mode the cell (advance width x cell height) is filled with the
// background colour; where it lies follows the alignment.
TEST(TextOut, AlignmentPlacesTheOpaqueCellAroundTheReferencePoint) {
    struct Case {
        UINT align;
        const char* name;
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, "left top"},         {TA_RIGHT | TA_TOP, "right top"},
        {TA_CENTER | TA_TOP, "center top"},     {TA_LEFT | TA_BOTTOM, "left bottom"},
        {TA_RIGHT | TA_BOTTOM, "right bottom"}, {TA_CENTER | TA_BOTTOM, "center bottom"},
        {TA_LEFT | TA_BASELINE, "left baseline"}, {TA_RIGHT | TA_BASELINE, "right baseline"},
        {TA_CENTER | TA_BASELINE, "center baseline"},
    };
    const int x = 60, y = 30;
    int inkBottomInCell = -1;  // where the glyphs end, from the cell top: the same for every alignment
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PixelBox box(120, 60, kPaper);
        box.dc.SetBkColor(kCell);
        box.dc.SetTextAlign(k.align);
        const CString text("HIH");
        SIZE ext;
        ASSERT_TRUE(box.dc.GetTextExtentPoint32(text, text.GetLength(), &ext));
        TEXTMETRIC tm;
        ASSERT_TRUE(box.dc.GetTextMetrics(&tm));
        ASSERT_EQ(ext.cy, tm.tmHeight);
        box.dc.TextOut(x, y, text);

        int left = x;
        if ((k.align & TA_CENTER) == TA_CENTER) left = x - ext.cx / 2;
        else if (k.align & TA_RIGHT) left = x - ext.cx;
        int top = y;
        if ((k.align & TA_BASELINE) == TA_BASELINE) top = y - tm.tmAscent;
        else if (k.align & TA_BOTTOM) top = y - tm.tmHeight;
        const CRect cell(left, top, left + ext.cx, top + ext.cy);

        const RECT changed = ChangedBox(std::vector<COLORREF>(120 * 60, kPaper), box.Snapshot(), 120);
        EXPECT_EQ(CRect(changed), cell) << "changed " << RectText(changed);
        const RECT ink = InkBox(box);
        RECT inCell;
        IntersectRect(&inCell, &ink, &cell);
        EXPECT_FALSE(IsRectEmpty(&ink));
        EXPECT_EQ(CRect(inCell), CRect(ink)) << "glyphs outside the cell";
        // The glyphs keep their place in the cell; capitals end near the baseline.
        if (inkBottomInCell < 0) inkBottomInCell = ink.bottom - top;
        EXPECT_EQ(ink.bottom - top, inkBottomInCell);
        EXPECT_NEAR(ink.bottom - top, tm.tmAscent, 1);
    }
}

TEST(TextOut, TransparentModeChangesOnlyGlyphPixels) {
    PixelBox box(60, 20, kPaper);
    box.dc.SetBkMode(TRANSPARENT);
    box.dc.SetBkColor(kCell);
    box.dc.SetTextColor(RGB(0, 0, 0));
    box.dc.TextOut(2, 2, CString("Ab 1.0"));
    int dark = 0;
    for (COLORREF c : box.Bits()->bits) {
        EXPECT_NE(c, kCell);
        // Anti-aliased: shades between paper and black, all grey.
        EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
        dark += GetRValue(c) < 128;
    }
    EXPECT_GT(dark, 10);
}

// Escapement 900: the text turns a quarter counter-clockwise and reads from
// bottom to top. An "L" then has its long stroke lying along the bottom and
// its foot standing up at the right.
TEST(TextOut, RotatedLabelReadsBottomToTop) {
    PixelBox upright(120, 120, kPaper);
    PixelBox turned(120, 120, kPaper);
    for (PixelBox* b : {&upright, &turned}) {
        b->dc.SetBkMode(TRANSPARENT);
        b->dc.SetTextAlign(TA_LEFT | TA_BASELINE);
    }
    {
        FontScope f(upright.dc, -48);
        upright.dc.TextOut(20, 80, CString("L"));
    }
    {
        FontScope f(turned.dc, -48, 900);
        turned.dc.TextOut(70, 100, CString("L"));
    }
    // Upright: stroke is the left columns, foot the bottom rows.
    const CRect u = InkBox(upright);
    ASSERT_GT(u.Height(), 20);
    EXPECT_GT(InkCount(upright, CRect(u.left, u.top, u.left + 3, u.bottom)), 3 * u.Height() * 8 / 10);
    EXPECT_GT(InkCount(upright, CRect(u.left, u.bottom - 3, u.right, u.bottom)), 3 * u.Width() * 8 / 10);
    EXPECT_EQ(InkCount(upright, CRect(u.left + u.Width() / 2, u.top, u.right, u.top + u.Height() / 2)), 0);

    // Turned: same shape turned; stroke = bottom rows, foot = right columns,
    // the top-left quarter empty. The baseline now runs upwards through the
    // reference point (70, 100) and the letters stand left of it.
    const CRect t = InkBox(turned);
    EXPECT_EQ(t.Width(), u.Height());
    EXPECT_EQ(t.Height(), u.Width());
    EXPECT_GT(InkCount(turned, CRect(t.left, t.bottom - 3, t.right, t.bottom)), 3 * t.Width() * 8 / 10);
    EXPECT_GT(InkCount(turned, CRect(t.right - 3, t.top, t.right, t.bottom)), 3 * t.Height() * 8 / 10);
    EXPECT_EQ(InkCount(turned, CRect(t.left, t.top, t.left + t.Width() / 2, t.top + t.Height() / 2)), 0);
    EXPECT_LT(t.left, 70 - 20) << "tops of the letters should face left";
    EXPECT_LE(t.right, 70 + 3);
    EXPECT_LE(t.bottom, 100);
    EXPECT_GT(t.bottom, 100 - 10);

    // A longer text grows upwards.
    PixelBox word(80, 200, kPaper);
    word.dc.SetBkMode(TRANSPARENT);
    word.dc.SetTextAlign(TA_LEFT | TA_BASELINE);
    FontScope f(word.dc, -24, 900);
    word.dc.TextOut(40, 190, CString("LLL"));
    const CRect w = InkBox(word);
    EXPECT_LT(w.top, 190 - 2 * 12);
    EXPECT_LE(w.bottom, 190);
}

// The chart's y label: TA_BASELINE | TA_CENTER with the turned font puts the
// reference point on the baseline at the middle of the text; the cell runs
// from ascent left of it to descent right of it.
TEST(TextOut, RotatedCellFollowsTheAlignmentInTheTurnedFrame) {
    PixelBox box(60, 120, kPaper);
    box.dc.SetBkColor(kCell);
    FontScope f(box.dc, 12, 900);
    box.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    const CString text("Value");
    SIZE ext;
    box.dc.GetTextExtentPoint32(text, text.GetLength(), &ext);
    TEXTMETRIC tm;
    box.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 12) << "positive height is the cell height";
    box.dc.TextOut(30, 60, text);
    const RECT changed = ChangedBox(std::vector<COLORREF>(60 * 120, kPaper), box.Snapshot(), 60);
    EXPECT_EQ(CRect(changed), CRect(30 - tm.tmAscent, 60 - (ext.cx - ext.cx / 2), 30 + tm.tmDescent, 60 + ext.cx / 2))
        << RectText(changed);
}

TEST(TextExtent, WidthAddsUpAndHeightIsTheCell) {
    PixelBox box(4, 4);
    FontScope f(box.dc, -11);
    TEXTMETRIC tm;
    ASSERT_TRUE(box.dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 11);
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    const CSize a = box.dc.GetTextExtent(CString("-0.7")), b = box.dc.GetTextExtent(CString("Value")),
                ab = box.dc.GetTextExtent(CString("-0.7Value"));
    EXPECT_EQ(ab.cx, a.cx + b.cx);
    EXPECT_EQ(a.cy, tm.tmHeight);
    EXPECT_EQ(box.dc.GetTextExtent(CString("")).cx, 0);
    EXPECT_EQ(box.dc.GetTextExtent(CString("")).cy, tm.tmHeight);
    // Measuring draws nothing.
    EXPECT_TRUE(IsRectEmpty(&box.Bits()->dirty));
}

TEST(Fonts, PositiveHeightIsTheCellNegativeTheCharacterHeight) {
    for (int h : {8, 10, 11, 12, 13, 16, 20, 33}) {
        PixelBox box(2, 2);
        TEXTMETRIC cell, em;
        {
            FontScope f(box.dc, h);
            box.dc.GetTextMetrics(&cell);
        }
        {
            FontScope f(box.dc, -h);
            box.dc.GetTextMetrics(&em);
        }
        EXPECT_EQ(cell.tmHeight, h);
        EXPECT_GT(em.tmHeight, h) << "the cell holds more than the character height";
        EXPECT_LE(cell.tmAscent, em.tmAscent);
    }
}

TEST(DrawText, CalcRectMeasuresLinesWithoutDrawing) {
    PixelBox box(10, 10);
    FontScope f(box.dc, -12);
    TEXTMETRIC tm;
    box.dc.GetTextMetrics(&tm);
    struct Case {
        const char* text;
        UINT format;
        const char* widest;  // measured without prefixes
        int lines;
    };
    const Case cases[] = {
        {"Value", 0, "Value", 1},
        {"one\ntwo lines\nthree", 0, "two lines", 3},
        {"a\r\nlonger", 0, "longer", 2},
        {"&Save", 0, "Save", 1},
        {"A && B", 0, "A & B", 1},
        {"&Save", DT_NOPREFIX, "&Save", 1},
        {"one\ntwo", DT_SINGLELINE, "onetwo", 1},
        {"", 0, "", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CRect r(0, 0, 0, 0);
        const int h = box.dc.DrawText(CString(k.text), r, DT_CALCRECT | k.format);
        EXPECT_EQ(h, k.lines * tm.tmHeight);
        EXPECT_EQ(r, CRect(0, 0, box.dc.GetTextExtent(CString(k.widest)).cx, k.lines * tm.tmHeight));
    }
    EXPECT_TRUE(IsRectEmpty(&box.Bits()->dirty));
}

TEST(DrawText, WordBreakWrapsAtSpacesWithinTheWidth) {
    PixelBox box(10, 10);
    FontScope f(box.dc, -12);
    TEXTMETRIC tm;
    box.dc.GetTextMetrics(&tm);
    auto width = [&](const char* s) { return box.dc.GetTextExtent(CString(s)).cx; };
    const int widest = std::max(width("Please specify"), width("the target file"));
    const int limit = widest + 1;
    ASSERT_GT(width("Please specify the"), limit);
    ASSERT_GT(width("the target file name."), limit);
    CRect r(5, 5, 5 + limit, 5);
    const int h = box.dc.DrawText(CString("Please specify the target file name."), r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 3 * tm.tmHeight) << "Please specify / the target file / name.";
    EXPECT_EQ(r, CRect(5, 5, 5 + widest, 5 + h));
    // A single word wider than the limit keeps its line.
    CRect narrow(0, 0, 3, 0);
    EXPECT_EQ(box.dc.DrawText(CString("Unbreakable"), narrow, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
}

TEST(DrawText, AlignsInTheRectangleAndClipsToIt) {
    struct Case {
        UINT format;
        const char* name;
    };
    for (const Case& k : {Case{DT_LEFT, "left"}, Case{DT_CENTER, "center"}, Case{DT_RIGHT, "right"},
                          Case{DT_CENTER | DT_VCENTER | DT_SINGLELINE, "vcenter"}}) {
        SCOPED_TRACE(k.name);
        PixelBox box(100, 40, kPaper);
        box.dc.SetBkColor(kCell);
        const CString text("Close");
        const CSize ext = box.dc.GetTextExtent(text);
        CRect r(10, 5, 90, 35);
        box.dc.DrawText(text, r, k.format);
        int left = r.left;
        if (k.format & DT_CENTER) left = r.left + (r.Width() - ext.cx) / 2;
        if (k.format & DT_RIGHT) left = r.right - ext.cx;
        const int top = (k.format & DT_VCENTER) ? r.top + (r.Height() - ext.cy) / 2 : r.top;
        const RECT changed = ChangedBox(std::vector<COLORREF>(100 * 40, kPaper), box.Snapshot(), 100);
        EXPECT_EQ(CRect(changed), CRect(left, top, left + ext.cx, top + ext.cy)) << RectText(changed);
    }
    PixelBox clipped(60, 30, kPaper);
    clipped.dc.SetBkColor(kCell);
    CRect small(5, 5, 20, 12);
    clipped.dc.DrawText(CString("A long text"), small, DT_LEFT);
    const RECT changed = ChangedBox(std::vector<COLORREF>(60 * 30, kPaper), clipped.Snapshot(), 60);
    EXPECT_EQ(CRect(changed), small);
}

// "&S" underlines the S: there is ink under the S, below the glyphs, and
// none under the rest of the word.
TEST(DrawText, PrefixUnderlinesTheNextLetter) {
    auto render = [](UINT format) {
        auto box = std::make_unique<PixelBox>(80, 24, kPaper);
        box->dc.SetBkMode(TRANSPARENT);
        CRect r(2, 2, 78, 22);
        box->dc.DrawText(CString("&Save"), r, format);
        return box;
    };
    const auto marked = render(0);
    PixelBox plain(80, 24, kPaper);
    plain.dc.SetBkMode(TRANSPARENT);
    CRect r(2, 2, 78, 22);
    plain.dc.DrawText(CString("Save"), r, 0);
    TEXTMETRIC tm;
    plain.dc.GetTextMetrics(&tm);
    const int sWidth = plain.dc.GetTextExtent(CString("S")).cx;
    const int baseline = 2 + tm.tmAscent;
    // Identical above the baseline; the difference is a line under "S" only.
    const RECT diff = ChangedBox(plain.Snapshot(), marked->Snapshot(), 80);
    ASSERT_FALSE(IsRectEmpty(&diff));
    EXPECT_GE(diff.top, baseline);
    EXPECT_EQ(diff.left, 2);
    EXPECT_EQ(diff.right, 2 + sWidth);
    // DT_NOPREFIX shows the '&' instead.
    const auto literal = render(DT_NOPREFIX);
    EXPECT_NE(literal->Snapshot(), marked->Snapshot());
}

TEST(TextOut, BoldHasMoreInk) {
    PixelBox normal(100, 24, kPaper), bold(100, 24, kPaper);
    {
        FontScope f(normal.dc, -12);
        normal.dc.TextOut(2, 2, CString("Legend X"));
    }
    {
        FontScope f(bold.dc, -12, 0, FW_BOLD);
        bold.dc.TextOut(2, 2, CString("Legend X"));
    }
    int darkNormal = 0, darkBold = 0;
    for (COLORREF c : normal.Bits()->bits) darkNormal += 255 - GetRValue(c);
    for (COLORREF c : bold.Bits()->bits) darkBold += 255 - GetRValue(c);
    EXPECT_GT(darkBold, darkNormal * 11 / 10);
}

// Hangul comes from a face that has it, not as the missing-glyph shape.
TEST(TextOut, HangulRendersRealGlyphs) {
    auto render = [](const char* utf8) {
        auto box = std::make_unique<PixelBox>(40, 24, kPaper);
        box->dc.SetBkMode(TRANSPARENT);
        box->dc.TextOut(2, 2, CString(utf8));
        return box;
    };
    const auto missing = render("\xF4\x8F\xBF\xBD");  // U+10FFFD: in no face
    const auto jeong = render("정");
    const auto bo = render("보");
    const CRect all(0, 0, 40, 24);
    EXPECT_GT(InkCount(*jeong, all), 10);
    EXPECT_GT(InkCount(*bo, all), 10);
    EXPECT_NE(jeong->Snapshot(), missing->Snapshot()) << "Hangul drawn as the missing-glyph box";
    EXPECT_NE(bo->Snapshot(), missing->Snapshot());
    EXPECT_NE(jeong->Snapshot(), bo->Snapshot());

    PixelBox box(4, 4);
    EXPECT_GT(box.dc.GetTextExtent(CString("정보")).cx, box.dc.GetTextExtent(CString("정")).cx);
}

TEST(TextOut, MalformedUtf8DoesNotStopTheText) {
    PixelBox box(4, 4);
    const CSize good = box.dc.GetTextExtent(CString("ab"));
    const CSize bad = box.dc.GetTextExtent(CString("a\xC3(b\xE2\x82"));
    EXPECT_GT(bad.cx, good.cx);  // replacement marks take room; the rest is measured
}
