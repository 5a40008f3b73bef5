// Text on a drawing context: TextOut with every alignment and the rotated
// fonts, measuring, metrics, and DrawText with its line and prefix rules.
//
// Sections:
//   1. text frame and glyph drawing
//   2. TextOut, measuring, metrics
//   3. DrawText
//
// The text frame: u runs along the text, v down across it (y down), the
// reference point is (0, 0). A font turned by q quarter turns
// counter-clockwise maps frame pixel (u, v) to target pixel
//   q = 0: (X + u,     Y + v)       q = 2: (X - u - 1, Y - v - 1)
//   q = 1: (X + v,     Y - u - 1)   q = 3: (X - v - 1, Y + u)
// so alignment works in the turned frame: the reference point is the same
// spot of the turned text (e.g. its baseline centre).
//
// Scale: text is measured and laid out in logical pixels with the font's
// scale-1 faces (so measuring never depends on where the text is drawn);
// on a bitmap of scale s the frame is in device pixels, every position of
// the layout (pen positions, baseline, cell, underline) is multiplied by s,
// and the glyphs come from the faces rasterised at s times the size.

#include <vector>

#include "../base/utf8.h"
#include "font.h"
#include "raster.h"

using gdi::Canvas;
using gdi::FontFace;
using gdi::Glyph;

// ---------------------------------------------- 1. text frame and glyph drawing

namespace {

// The code points of `length` bytes of `text` (all of it when negative).
std::u32string DecodeText(const char* text, int length) {
    if (!text) return {};
    return DecodeUtf8(length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length)));
}

struct Frame {
    int X, Y;      // reference point, target pixels
    int quadrant;  // 0..3

    POINT Map(int u, int v) const {
        switch (quadrant) {
        case 1: return POINT{X + v, Y - u - 1};
        case 2: return POINT{X - u - 1, Y - v - 1};
        case 3: return POINT{X - v - 1, Y + u};
        default: return POINT{X + u, Y + v};
        }
    }
    // Frame rectangle [u0, u1) x [v0, v1) in target pixels.
    RECT MapRect(int u0, int v0, int u1, int v1) const {
        switch (quadrant) {
        case 1: return RECT{X + v0, Y - u1, X + v1, Y - u0};
        case 2: return RECT{X - u1, Y - v1, X - u0, Y - v0};
        case 3: return RECT{X - v1, Y + u0, X - v0, Y + u1};
        default: return RECT{X + u0, Y + v0, X + u1, Y + v1};
        }
    }
};

inline COLORREF Blend(COLORREF dst, COLORREF src, unsigned a) {
    if (a >= 255) return src;
    const unsigned na = 255 - a;
    auto ch = [&](int shift) {
        const unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
        return ((d * na + s * a + 127) / 255) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

// One line of text ready to draw: the characters' glyphs and pen positions.
struct Run {
    std::vector<char32_t> chars;
    std::vector<const Glyph*> glyphs;
    std::vector<int> pens;         // u of each glyph's pen position
    std::vector<bool> underlined;  // '&' prefix marks
    int width = 0;
};

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

Run Shape(FontFace* ff, const std::u32string& text, const std::vector<bool>* marks = nullptr) {
    Run run;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsControl(text[i])) continue;
        const Glyph& g = ff->GlyphOf(text[i]);
        run.chars.push_back(text[i]);
        run.glyphs.push_back(&g);
        run.pens.push_back(run.width);
        run.underlined.push_back(marks && (*marks)[i]);
        run.width += g.advance;
    }
    return run;
}

// Blends the glyph coverage in the text colour and draws the underlines and
// strike-outs; callers have filled the background. `clip` is target pixels
// within the canvas; u0 and baseline are logical, the frame is in target
// pixels. Returns the target rectangle touched.
RECT DrawRun(const Canvas& c, const RECT& clip, HFONT font, const Run& run, const Frame& f, int u0, int baseline,
             COLORREF color) {
    const int s = c.scale;
    FontFace* ff = FontFace::Of(font);
    FontFace* ink = FontFace::Of(font, s);
    const LOGFONT& lf = font->lf;
    RECT touched{};
    for (size_t k = 0; k < run.glyphs.size(); ++k) {
        const Glyph& g = s == 1 ? *run.glyphs[k] : ink->GlyphOf(run.chars[k]);
        if (g.width == 0 || g.height == 0) continue;
        const int gu = (u0 + run.pens[k]) * s + g.left;
        const int gv = baseline * s - g.top;
        RECT box = f.MapRect(gu, gv, gu + g.width, gv + g.height);
        if (!IntersectRect(&box, &box, &clip)) continue;
        UnionRect(&touched, &touched, &box);
        for (int j = 0; j < g.height; ++j) {
            const uint8_t* cov = g.coverage.data() + static_cast<size_t>(j) * g.width;
            for (int i = 0; i < g.width; ++i) {
                if (!cov[i]) continue;
                const POINT p = f.Map(gu + i, gv + j);
                if (p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom) continue;
                COLORREF& px = c.bmp->row(p.y)[p.x];
                gdi::WritePixel(px, Blend(px, color, cov[i]), gdi::Rop::Copy);
            }
        }
    }
    // Lines along the text: the font's underline and strike-out, and the
    // underline under each '&'-marked character.
    auto line = [&](int ua, int ub, int v) {
        RECT r = f.MapRect(ua * s, v * s, ub * s, (v + ff->lineThickness) * s);
        if (!IntersectRect(&r, &r, &clip)) return;
        for (int y = r.top; y < r.bottom; ++y) gdi::WriteRun(c.bmp->row(y) + r.left, r.right - r.left, color, gdi::Rop::Copy);
        UnionRect(&touched, &touched, &r);
    };
    if (lf.lfUnderline && run.width > 0) line(u0, u0 + run.width, baseline + ff->underlineOffset);
    if (lf.lfStrikeOut && run.width > 0) line(u0, u0 + run.width, baseline - ff->strikeOffset);
    for (size_t k = 0; k < run.glyphs.size(); ++k)
        if (run.underlined[k]) line(u0 + run.pens[k], u0 + run.pens[k] + run.glyphs[k]->advance, baseline + ff->underlineOffset);
    return touched;
}

// Draws one run with its cell's top-left (or alignment point) at frame
// origin offsets: u0 = where the text starts along u, baseline = its v.
// In OPAQUE mode the cell (advance width x cell height) gets the background
// colour first.
void PaintRun(const DeviceContext* dc, const Canvas& c, const RECT& clip, FontFace* ff, const Run& run,
              const Frame& f, int u0, int baseline) {
    RECT touched{};
    const int s = c.scale;
    if (dc->bkMode == OPAQUE && run.width > 0) {
        RECT cell = f.MapRect(u0 * s, (baseline - ff->ascent) * s, (u0 + run.width) * s, (baseline + ff->descent) * s);
        if (IntersectRect(&cell, &cell, &clip)) {
            for (int y = cell.top; y < cell.bottom; ++y)
                gdi::WriteRun(c.bmp->row(y) + cell.left, cell.right - cell.left, dc->bkColor, gdi::Rop::Copy);
            touched = cell;
        }
    }
    const RECT ink = DrawRun(c, clip, dc->font, run, f, u0, baseline, dc->textColor);
    UnionRect(&touched, &touched, &ink);
    gdi::MarkDirty(c.bmp, touched);
}

}  // namespace

// ---------------------------------------------- 2. TextOut, measuring, metrics

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return TextOut(x, y, text.GetString(), text.GetLength());
}

// Alignment picks the reference point on the text:
//   TA_LEFT / TA_CENTER / TA_RIGHT      start, middle (width / 2), end of the advance
//   TA_TOP / TA_BASELINE / TA_BOTTOM    top of the cell, baseline, bottom of the cell
BOOL CDC::TextOut(int x, int y, const char* text, int length) {
    if (!m_hDC || !text) return FALSE;
    FontFace* ff = FontFace::Of(m_hDC->font);
    const Canvas c = gdi::CanvasOf(m_hDC);
    if (!ff || c.Empty()) return TRUE;
    const Run run = Shape(ff, DecodeText(text, length));

    const UINT align = m_hDC->textAlign;
    int u0 = 0;
    if ((align & TA_CENTER) == TA_CENTER) u0 = -run.width / 2;
    else if (align & TA_RIGHT) u0 = -run.width;
    int baseline = ff->ascent;
    if ((align & TA_BASELINE) == TA_BASELINE) baseline = 0;
    else if (align & TA_BOTTOM) baseline = -ff->descent;

    const POINT at = c.ToTarget(POINT{x, y});
    const Frame f{at.x, at.y, ff->quadrant};
    PaintRun(m_hDC, c, c.clip, ff, run, f, u0, baseline);
    return TRUE;
}

BOOL CDC::GetTextExtentPoint32(const char* text, int length, SIZE* size) const {
    if (!m_hDC || !size) return FALSE;
    FontFace* ff = FontFace::Of(m_hDC->font);
    if (!ff) return FALSE;
    size->cx = text ? Shape(ff, DecodeText(text, length)).width : 0;
    size->cy = ff->height;
    return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const {
    SIZE s{};
    GetTextExtentPoint32(text.GetString(), text.GetLength(), &s);
    return CSize(s);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!m_hDC || !tm) return FALSE;
    FontFace* ff = FontFace::Of(m_hDC->font);
    if (!ff) return FALSE;
    *tm = TEXTMETRIC{};
    tm->tmHeight = ff->height;
    tm->tmAscent = ff->ascent;
    tm->tmDescent = ff->descent;
    tm->tmInternalLeading = std::max(0, ff->height - ff->emPixels);
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = ff->aveCharWidth;
    tm->tmMaxCharWidth = ff->maxCharWidth;
    return TRUE;
}

// ------------------------------------------------------------- 3. DrawText

namespace {

// A line of DrawText: characters and which of them an '&' marks.
struct TextLine {
    std::u32string chars;
    std::vector<bool> marks;
};

// "&x" marks x, "&&" is one '&', a lone '&' at the end is dropped.
TextLine StripPrefixes(const std::u32string& s, bool prefixes) {
    TextLine line;
    for (size_t i = 0; i < s.size(); ++i) {
        if (prefixes && s[i] == U'&') {
            if (i + 1 >= s.size()) break;
            ++i;
            line.chars.push_back(s[i]);
            line.marks.push_back(s[i] != U'&');
            continue;
        }
        line.chars.push_back(s[i]);
        line.marks.push_back(false);
    }
    return line;
}

int Width(FontFace* ff, const std::u32string& s) {
    int w = 0;
    for (char32_t ch : s)
        if (!IsControl(ch)) w += ff->GlyphOf(ch).advance;
    return w;
}

// Greedy word wrap at spaces; the spaces at a break are dropped. A word
// wider than the limit keeps a line of its own.
std::vector<TextLine> Wrap(FontFace* ff, const TextLine& line, int limit) {
    std::vector<TextLine> out;
    TextLine cur;
    size_t i = 0;
    const size_t n = line.chars.size();
    while (i < n) {
        size_t start = i;
        while (i < n && line.chars[i] == U' ') ++i;  // spaces before the word
        size_t wordEnd = i;
        while (wordEnd < n && line.chars[wordEnd] != U' ') ++wordEnd;
        TextLine trial = cur;
        // A continuation line starts at its word; the first line keeps its
        // leading spaces.
        for (size_t k = (cur.chars.empty() && !out.empty()) ? i : start; k < wordEnd; ++k) {
            trial.chars.push_back(line.chars[k]);
            trial.marks.push_back(line.marks[k]);
        }
        if (!cur.chars.empty() && Width(ff, trial.chars) > limit) {
            out.push_back(cur);
            cur = TextLine{};
            for (size_t k = i; k < wordEnd; ++k) {
                cur.chars.push_back(line.chars[k]);
                cur.marks.push_back(line.marks[k]);
            }
        } else {
            cur = std::move(trial);
        }
        i = wordEnd;
    }
    out.push_back(cur);
    return out;
}

}  // namespace

// Lines split at "\n" (a "\r" before it is dropped) unless DT_SINGLELINE;
// each line is one cell height. DT_CALCRECT only measures: right becomes
// left + widest line, bottom becomes top + lines x cell height. Drawing is
// clipped to the rectangle and ignores the font's turn.
int CDC::DrawText(const CString& text, LPRECT r, UINT format) {
    if (!m_hDC || !r) return 0;
    FontFace* ff = FontFace::Of(m_hDC->font);
    if (!ff) return 0;
    const std::u32string all = DecodeUtf8(std::string_view(text.GetString(), text.GetLength()));
    const bool prefixes = (format & DT_NOPREFIX) == 0;
    const bool single = (format & DT_SINGLELINE) != 0;

    std::vector<TextLine> lines;
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        const bool end = i == all.size();
        if (!end && (single || all[i] != U'\n')) continue;
        std::u32string piece = all.substr(start, i - start);
        if (single) {
            std::u32string kept;
            for (char32_t ch : piece)
                if (ch != U'\r' && ch != U'\n') kept.push_back(ch);
            piece.swap(kept);
        } else if (!piece.empty() && piece.back() == U'\r') {
            piece.pop_back();
        }
        TextLine line = StripPrefixes(piece, prefixes);
        if ((format & DT_WORDBREAK) && !single) {
            for (TextLine& part : Wrap(ff, line, r->right - r->left)) lines.push_back(std::move(part));
        } else {
            lines.push_back(std::move(line));
        }
        start = i + 1;
    }

    int widest = 0;
    std::vector<Run> runs;
    for (const TextLine& line : lines) {
        runs.push_back(Shape(ff, line.chars, &line.marks));
        widest = std::max(widest, runs.back().width);
    }
    const int total = static_cast<int>(lines.size()) * ff->height;
    if (format & DT_CALCRECT) {
        r->right = r->left + widest;
        r->bottom = r->top + total;
        return total;
    }

    const Canvas c = gdi::CanvasOf(m_hDC);
    RECT clip = c.ToTarget(*r);
    if (c.Empty() || !IntersectRect(&clip, &clip, &c.clip)) return total;
    int top = r->top;
    if (single && (format & DT_VCENTER)) top = r->top + (r->bottom - r->top - ff->height) / 2;
    for (size_t i = 0; i < runs.size(); ++i) {
        int left = r->left;
        if (format & DT_CENTER) left = r->left + (r->right - r->left - runs[i].width) / 2;
        else if (format & DT_RIGHT) left = r->right - runs[i].width;
        const POINT at = c.ToTarget(POINT{left, top + static_cast<int>(i) * ff->height});
        const Frame f{at.x, at.y, 0};
        PaintRun(m_hDC, c, clip, ff, runs[i], f, 0, ff->ascent);
    }
    return total;
}
