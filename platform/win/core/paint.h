// Painting: invalid regions, WM_PAINT (parents before children), the frame,
// caption and edges the platform draws itself, and presenting surfaces.
#pragma once

#include "window_record.h"

namespace win {

void InvalidateClient(HWND h, const RECT* r, bool erase);  // null: client area
void InvalidateWhole(HWND h);                               // edges included
void InvalidateNonClient(HWND h);
void InvalidateInParent(HWND h);  // the parent's area under a child
void ForgetPaint(HWND h);         // drop pending paints of a hidden subtree

// Paints the first window that waits for it (the loop's paint step); false
// when none waits.
bool PaintNext();
bool PaintPending();

// A top-level's surface takes its window's size, filled with the face colour.
void ResizeSurface(HWND h);
// Draws the frame and caption of a top-level, or the edges of a child, now.
void DrawNonClient(HWND h);
// Shows what changed in every top-level surface (the loop does this after
// each message and before it waits).
void PresentAll();

}  // namespace win
