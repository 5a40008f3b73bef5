// Graphic objects: creation, deletion with delete-pending, stock objects and
// the wrapper classes CGdiObject, CPen, CBrush, CFont and CBitmap.
//
// Sections:
//   1. lifetime (Release, Free, DeleteObject, GetObject)
//   2. stock objects
//   3. wrapper classes

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dc.h"
#include "object.h"

// ------------------------------------------------------------ 1. lifetime

namespace gdi {

void Free(Object* obj) {
    delete obj;  // virtual: FontObject also frees its faces
}

void Release(Object* obj) {
    if (!obj) return;
    assert(obj->selectCount > 0);
    if (--obj->selectCount == 0 && obj->deletePending && !obj->stock) Free(obj);
}

}  // namespace gdi

// Stock objects are never freed. An object still held by a context is only
// marked; the last context to let it go frees it (gdi::Release).
BOOL DeleteObject(HGDIOBJ obj) {
    if (!obj) return FALSE;
    if (obj->stock) return TRUE;
    if (obj->selectCount > 0) {
        obj->deletePending = true;
        return TRUE;
    }
    gdi::Free(obj);
    return TRUE;
}

// Copies the object's description: LOGFONT for a font, BITMAP for a bitmap.
// With no buffer it returns the size the description needs.
int GetObject(HGDIOBJ obj, int size, void* buffer) {
    if (!obj) return 0;
    switch (obj->kind) {
    case gdi::ObjKind::Font: {
        const LOGFONT& lf = static_cast<HFONT>(obj)->lf;
        if (!buffer) return static_cast<int>(sizeof lf);
        const int n = std::min<int>(size, sizeof lf);
        if (n <= 0) return 0;
        std::memcpy(buffer, &lf, static_cast<size_t>(n));
        return n;
    }
    case gdi::ObjKind::Bitmap: {
        const auto* bmp = static_cast<HBITMAP>(obj);
        BITMAP bm{};
        bm.bmWidth = bmp->width;
        bm.bmHeight = bmp->height;
        bm.bmWidthBytes = bmp->width * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        if (!buffer) return static_cast<int>(sizeof bm);
        const int n = std::min<int>(size, sizeof bm);
        if (n <= 0) return 0;
        std::memcpy(buffer, &bm, static_cast<size_t>(n));
        return n;
    }
    default:
        return 0;
    }
}

// -------------------------------------------------------- 2. stock objects

namespace gdi {

HPEN StockBlackPen() {
    static HPEN pen = [] {
        auto* p = new PenObject;
        p->stock = true;
        p->width = 1;
        p->color = RGB(0, 0, 0);
        return p;
    }();
    return pen;
}

HBRUSH StockWhiteBrush() {
    static HBRUSH brush = [] {
        auto* b = new BrushObject;
        b->stock = true;
        b->color = RGB(255, 255, 255);
        return b;
    }();
    return brush;
}

HBRUSH StockNullBrush() {
    static HBRUSH brush = [] {
        auto* b = new BrushObject;
        b->stock = true;
        b->null = true;
        return b;
    }();
    return brush;
}

HBITMAP StockDefaultBitmap(int scale) {
    auto* bmp = new BitmapObject;
    bmp->stock = true;  // until its context goes (DeleteDC)
    bmp->scale = ClampScale(scale);
    bmp->width = bmp->height = bmp->scale;
    bmp->bits.assign(static_cast<size_t>(bmp->scale) * bmp->scale, 0);
    return bmp;
}

}  // namespace gdi

HFONT GetSystemFont() {
    static HFONT font = [] {
        auto* f = new gdi::FontObject;
        f->stock = true;
        f->lf.lfHeight = -12;
        f->lf.lfWeight = FW_NORMAL;
        f->lf.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(f->lf.lfFaceName, "MS Shell Dlg", LF_FACESIZE - 1);
        return f;
    }();
    return font;
}

// ------------------------------------------------------ 3. wrapper classes

BOOL CGdiObject::Attach(HGDIOBJ h) {
    assert(!m_hObject && "Attach to a wrapper that still holds an object");
    if (!h) return FALSE;
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    auto* pen = new gdi::PenObject;
    pen->style = style == PS_NULL ? PS_NULL : PS_SOLID;  // other styles draw solid
    pen->width = std::max(width, 0);
    pen->color = color & 0xFFFFFF;
    return Attach(pen);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    auto* brush = new gdi::BrushObject;
    brush->color = color & 0xFFFFFF;
    return Attach(brush);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet,
                       BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    auto* font = new gdi::FontObject;
    font->lf = *lf;
    font->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return Attach(font);
}

// 96 pixels per inch: height = tenths * 96 / 720, rounded to the nearest
// pixel (halves away from zero), negative because it is the em height.
BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* /*dc*/) {
    const long long num = static_cast<long long>(pointSize) * 96;
    const long long px = num >= 0 ? (num + 360) / 720 : -((-num + 360) / 720);
    LOGFONT lf{};
    lf.lfHeight = -static_cast<LONG>(px);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetObject(int size, void* buffer) const {
    return m_hObject ? ::GetObject(m_hObject, size, buffer) : 0;
}

BOOL CFont::GetLogFont(LOGFONT* lf) const {
    if (!m_hObject || !lf) return FALSE;
    *lf = static_cast<HFONT>(m_hObject)->lf;
    return TRUE;
}

namespace {

// Logical size; the pixels are `scale` times as many in each direction.
HBITMAP NewBitmap(int width, int height, int scale = 1) {
    auto* bmp = new gdi::BitmapObject;
    bmp->scale = gdi::ClampScale(scale);
    bmp->width = std::max(width, 0) * bmp->scale;
    bmp->height = std::max(height, 0) * bmp->scale;
    bmp->bits.assign(static_cast<size_t>(bmp->width) * bmp->height, 0);
    return bmp;
}

}  // namespace

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(NewBitmap(width, height, dc ? dc->GetScale() : 1));
}

BOOL CBitmap::CreateBitmap(int width, int height, int scale) { return Attach(NewBitmap(width, height, scale)); }

BOOL CBitmap::CreateFromPixels(int width, int height, const COLORREF* pixels) {
    HBITMAP bmp = NewBitmap(width, height);
    if (pixels)
        std::transform(pixels, pixels + bmp->bits.size(), bmp->bits.begin(),
                       [](COLORREF c) { return c & 0xFFFFFF; });
    return Attach(bmp);
}

SIZE CBitmap::GetSize() const {
    if (!m_hObject) return SIZE{};
    const auto* bmp = static_cast<HBITMAP>(m_hObject);
    return SIZE{bmp->LogicalWidth(), bmp->LogicalHeight()};
}
