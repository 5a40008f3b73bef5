// The drawing layer: graphic objects (pens, brushes, fonts, bitmaps), drawing
// contexts and the raster operations the tool and the chart use.
//
// Sections:
//   1. constants
//   2. object records (what a handle points at)
//   3. wrapper classes: CGdiObject, CPen, CBrush, CFont, CBitmap
//   4. CDC: drawing context
//   5. free functions: system colours, fonts, rectangles
//
// Scale: a bitmap holds `scale` device pixels per logical pixel in each
// direction (1 to 4; a window's surface on a scaled display, a snapshot made
// larger). Callers draw in logical pixels; a context on such a bitmap
// multiplies every coordinate, pen width and font size by the scale and
// rasterises there, so lines, shapes and text are drawn at the device
// resolution, not enlarged afterwards. At scale 1 logical and device pixels
// are the same.
//
// Pixel rules kept by the implementation:
//   LineTo          draws from the current position up to, not including, the end
//   rectangles      right and bottom edges are excluded (fills, ellipse boxes)
//   ScrollDC        uncovered pixels keep their content; nothing outside the clip changes
//   BitBlt SRCPAINT dest = dest | src, per 32-bit pixel
// Pixels are 32-bit COLORREF values (0x00BBGGRR); the top byte is always 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dirty_rects.h"

#include "../base/cstring.h"
#include "../base/types.h"

// ---------------------------------------------------------------- 1. constants

// Returned by colour getters on failure (no context, point outside the clip).
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment (SetTextAlign). Horizontal and vertical parts are or-ed.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Raster operations for BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;

// DrawText flags.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_WORDBREAK = 0x10;

// DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 0x1;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT BF_LEFT = 0x1;
constexpr UINT BF_TOP = 0x2;
constexpr UINT BF_RIGHT = 0x4;
constexpr UINT BF_BOTTOM = 0x8;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;

// System colours (GetSysColor).
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_WINDOWFRAME = 6;

// Font constants.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    LONG lfHeight;       // < 0: character (em) height in pixels; > 0: cell height
    LONG lfWidth;
    LONG lfEscapement;   // tenths of a degree, counter-clockwise
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

// What GetObject reports for a bitmap (32 bits per pixel, top-down rows).
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct TEXTMETRIC {
    LONG tmHeight;   // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
};

// ------------------------------------------------------- 2. object records

namespace gdi {

enum class ObjKind { Pen, Brush, Font, Bitmap };

// A graphic object. A bitmap that a context still holds is not freed when it
// is deleted: the delete is remembered and carried out once it is deselected.
struct Object {
    explicit Object(ObjKind k) : kind(k) {}
    virtual ~Object() = default;
    ObjKind kind;
    int selectCount = 0;       // how many contexts hold it
    bool deletePending = false;
    bool stock = false;        // stock objects are never freed
};

struct PenObject : Object {
    PenObject() : Object(ObjKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : Object {
    BrushObject() : Object(ObjKind::Brush) {}
    COLORREF color = 0;
    bool null = false;
};

class FontFace;  // FreeType faces for one LOGFONT (drawing/text.cpp)

struct FontObject : Object {
    FontObject() : Object(ObjKind::Font) {}
    ~FontObject() override;
    LOGFONT lf{};
    FontFace* face = nullptr;  // created on first use, owned
    // The same font rasterised at scales 2 to 4 (for bitmaps of that scale),
    // each made on first use, owned.
    FontFace* scaledFaces[3] = {};
};

struct BitmapObject : Object {
    BitmapObject() : Object(ObjKind::Bitmap) {}
    int width = 0;   // device pixels
    int height = 0;
    int scale = 1;   // device pixels per logical pixel, 1 to 4
    std::vector<COLORREF> bits;  // row-major, width * height
    // Union of everything drawn since the owner last cleared it (used by
    // backends to present only what changed). Empty when nothing changed.
    RECT dirty{};
    // The same as a few rectangles, kept by MarkDirty; read them through
    // DirtyParts, which falls back to `dirty` when it was set directly.
    DirtyRects dirtyParts;
    // Parts watched for drawing (WatchDisturbed): MarkDirty adds to each
    // watch whatever it draws inside the watched area.
    struct Watch {
        const void* owner;
        RECT area;   // target pixels
        RECT drawn;  // drawn inside `area` since the owner last looked
    };
    std::vector<Watch> watches;
    COLORREF* row(int y) { return bits.data() + static_cast<size_t>(y) * width; }
    const COLORREF* row(int y) const { return bits.data() + static_cast<size_t>(y) * width; }
    int LogicalWidth() const { return width / scale; }
    int LogicalHeight() const { return height / scale; }
};

constexpr int kMaxScale = 4;
// A scale from 1 to kMaxScale (anything else becomes the nearest of them).
inline int ClampScale(int scale) { return scale < 1 ? 1 : scale > kMaxScale ? kMaxScale : scale; }

}  // namespace gdi

using HGDIOBJ = gdi::Object*;
using HPEN = gdi::PenObject*;
using HBRUSH = gdi::BrushObject*;
using HFONT = gdi::FontObject*;
using HBITMAP = gdi::BitmapObject*;

struct DeviceContext;  // drawing/dc.cpp
using HDC = DeviceContext*;

struct ICONOBJ;  // an icon: images of several sizes (windowing/icon.cpp)
using HICON = ICONOBJ*;

// ------------------------------------------------------ 3. wrapper classes

// Owns one graphic object handle; deletes it when destroyed.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();  // no effect without a handle
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // width 0 and 1 draw one pixel wide; 2 and more draw thick lines.
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC;

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                    BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet,
                    BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName);
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // Height in tenths of a point at 96 pixels per inch: 80 gives lfHeight -11.
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    int GetObject(int size, void* buffer) const;  // copies the LOGFONT
    BOOL GetLogFont(LOGFONT* lf) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    // Sizes are logical. Pixels undefined until drawn (they start at 0,
    // black). A compatible bitmap takes the scale of the context's bitmap.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // `scale` device pixels per logical pixel.
    BOOL CreateBitmap(int width, int height, int scale = 1);
    // From 32-bit COLORREF pixels, row-major, at scale 1.
    BOOL CreateFromPixels(int width, int height, const COLORREF* pixels);
    SIZE GetSize() const;  // logical
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

// ------------------------------------------------------------------- 4. CDC

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;  // same as m_hDC here

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC h);
    HDC Detach();

    // A memory context holding the defaults: a 1-by-1 bitmap (at the scale of
    // the reference's bitmap; 1 without a reference), a white brush, a black
    // one-pixel pen and the system font.
    BOOL CreateCompatibleDC(CDC* reference);
    // Device pixels per logical pixel of the bitmap the context draws on.
    int GetScale() const;
    BOOL DeleteDC();

    // Make an object current; returns the displaced one of the same kind.
    HPEN SelectObject(CPen* pen);
    HBRUSH SelectObject(CBrush* brush);
    HFONT SelectObject(CFont* font);
    HBITMAP SelectObject(CBitmap* bitmap);
    HPEN SelectObject(HPEN pen);
    HBRUSH SelectObject(HBRUSH brush);
    HFONT SelectObject(HFONT font);
    HBITMAP SelectObject(HBITMAP bitmap);
    HGDIOBJ SelectObject(HGDIOBJ obj);

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const;

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL Rectangle(int l, int t, int r, int b);  // outline with pen, fill with brush
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FillRect(LPCRECT r, CBrush* brush);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;  // the top-left device pixel of (x, y)
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(LPCRECT r);  // dotted, xor

    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, const char* text, int length);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextExtentPoint32(const char* text, int length, SIZE* size) const;
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;
    int DrawText(const CString& text, LPRECT r, UINT format);

    BOOL ScrollDC(int dx, int dy, LPCRECT scroll, LPCRECT clip, void* updateRgn, LPRECT update);
    // Between bitmaps of different scales each destination pixel takes the
    // source pixel under it: a scale-1 picture on a scale-2 bitmap is
    // enlarged by whole pixels.
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);

    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
    // Draws an icon image scaled to size (for captions and the about box).
    BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy);
};

// ------------------------------------------------------- 5. free functions

COLORREF GetSysColor(int index);
// Replace one system colour (tests, and the desktop colour-scheme watcher).
void SetSysColor(int index, COLORREF color);

// Memory context / device context from the C API side.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
int GetObject(HGDIOBJ obj, int size, void* buffer);

// The font every new context starts with (the dialog font face, 12 px).
HFONT GetSystemFont();
