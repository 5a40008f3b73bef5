// The window tree: which windows exist, the z-order of the top-level ones,
// ancestry, visibility and the geometry of every window's parts. The bottom
// of the window core: it calls nothing else of it and sends no messages.
#pragma once

#include <set>
#include <vector>

#include "window_record.h"

namespace win {

// --- which windows exist

// Null for null, destroyed or unknown handles.
HWND Check(HWND h);
// A new record becomes a window: a child is appended to its parent's
// children (on top), a top-level to the top of the z-order.
void AddToTree(HWND h);
// The record leaves the tree: out of its parent or the z-order, no longer
// anybody's owner or remembered focus, and no longer a window (Check fails).
void RemoveFromTree(HWND h);
const std::set<HWND>& LiveWindows();

// --- top-level windows in z-order

// Bottom to top; a copy, so that callers may change the tree meanwhile.
std::vector<HWND> TopLevels();
// The same without a copy, for loops that change nothing.
const std::vector<HWND>& TopLevelOrder();
void MoveToTopOfOrder(HWND topLevel);
HWND TopLevelByBackendId(int id);

// --- ancestry and state

HWND TopLevelOf(HWND h);
bool IsDescendant(HWND h, HWND ancestor);  // true when h == ancestor too
// Visible with every ancestor; only such windows are painted and hit.
bool IsShown(HWND h);
// Enabled with every ancestor (input to it is dispatched).
bool AcceptsInput(HWND h);
bool HasCaption(HWND h);  // WS_CAPTION: a top-level that takes the activation

// --- geometry

constexpr int kCaptionHeight = 30;   // below the 1-pixel frame
constexpr int kFrameWidth = 1;
constexpr int kCloseBoxWidth = 46;
constexpr int kCaptionIconSize = 16;

// Thickness of the non-client edges on each side (left, top, right, bottom):
// top-levels with WS_CAPTION: frame + caption; WS_BORDER: 1 black pixel;
// WS_EX_CLIENTEDGE: 2 sunken; WS_EX_STATICEDGE: 1.
RECT NcInsets(HWND h);
// The window's rectangle and its client area in surface pixels.
RECT WindowInSurface(HWND h);
RECT ClientInSurface(HWND h);
// The client area with (0,0) at its top-left.
RECT ClientRectOf(HWND h);
// The client area's top-left corner in screen pixels.
POINT ClientOriginOnScreen(HWND h);
// Client area clipped by every ancestor's client area, in surface pixels.
RECT VisibleClientInSurface(HWND h);
// The caption, the icon box and the close box of a top-level, in window
// coordinates (0,0 = top-left of the window). Empty without WS_CAPTION.
RECT CaptionRect(HWND h);
RECT CaptionIconRect(HWND h);
RECT CloseBoxRect(HWND h);
// The deepest shown, enabled, non-transparent window under a screen point,
// or null when no window of ours is there.
HWND WindowFromScreenPoint(POINT screen);

}  // namespace win
