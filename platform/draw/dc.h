// The record behind an HDC, shared by the drawing code and the window system.
// A context is a plain value: target surface, origin, clip, selected objects,
// colours, alignment and current position.
//
//   memory context  target = the selected bitmap, origin (0,0), clip = whole bitmap
//   window context  target = the top-level window's surface (not selected, not
//                   owned); origin = the client area's offset in that surface;
//                   clip = the visible client area (or the paint region)
// Origin and clip are device pixels of the target; the target's scale says
// how many there are per logical pixel.
#pragma once

#include "gdi.h"

struct DeviceContext {
    bool memory = false;
    HBITMAP target = nullptr;       // never null while drawing; 1x1 default for memory DCs
    POINT origin{};                 // logical (0,0) in target pixels
    RECT clip{};                    // in target pixels; intersected with the target's bounds
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;       // the selected bitmap (memory contexts only)
    // The 1x1 bitmap a memory context was made with. It behaves as a stock
    // object while the context lives (DeleteObject leaves it alone) and is
    // freed with the context, unless another context holds it then.
    HBITMAP defaultBitmap = nullptr;
    COLORREF textColor = 0;         // black
    COLORREF bkColor = 0xFFFFFF;    // white
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT pos{};                    // current position, logical
};

namespace gdi {

// A window context on a surface it does not own, with origin and clip in
// logical pixels of the surface. The caller deletes it with DeleteDC when
// done; the surface is left as it is.
HDC CreateWindowDC(HBITMAP surface, POINT origin, RECT clip);

// Stock objects (never freed).
HPEN StockBlackPen();
HBRUSH StockWhiteBrush();
HBRUSH StockNullBrush();
HBITMAP StockDefaultBitmap(int scale = 1);  // a fresh 1x1 bitmap per memory context

// Union `r` (target pixels) into the bitmap's dirty rectangle and parts.
void MarkDirty(HBITMAP bitmap, const RECT& r);
// What changed as rectangles to copy: the parts when they make up the dirty
// rectangle, else the dirty rectangle alone (it was set directly).
DirtyRects DirtyParts(const BitmapObject& bitmap);
// Nothing changed since.
void ClearDirty(HBITMAP bitmap);

// A window that repaints only what it changed itself must know whether
// anything else drew over it meanwhile (a parent drawing across it, the
// surface made anew). WatchDisturbed: whether anything was drawn on the
// logical rectangle `r` of the context's target (within its clip) since
// WatchReset was last called with the same owner and rectangle; true the
// first time. WatchReset: from now on; call it after the owner's own
// drawing.
bool WatchDisturbed(HDC dc, const void* owner, const RECT& r);
void WatchReset(HDC dc, const void* owner, const RECT& r);

}  // namespace gdi
