// The records behind the handles: a window (HWND__), its class, a menu and a
// cursor. Plain data; the window core's files keep them consistent.
//
// Coordinates, as everywhere in the window system:
//   screen   pixels of the screen (top-level window rectangles)
//   window   a child's rectangle is in its parent's client coordinates
//   client   (0,0) at the top-left of the client area
//   surface  pixels of the top-level window's surface (the whole window,
//            frame and caption included); children are rectangles of it
// All of them are logical pixels. On a scaled display (backend::Backend::
// Scale) the surface holds scale x scale device pixels for each; only the
// drawing contexts and the backend deal in device pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../backend/backend.h"
#include "../../draw/gdi.h"
#include "../menu.h"
#include "../messages.h"

class CWnd;

struct HCURSOR__ {
    backend::CursorShape shape;
};

struct HMENU__ {
    struct Item {
        UINT flags = MF_STRING;  // MF_STRING, MF_SEPARATOR, MF_GRAYED
        UINT_PTR id = 0;
        std::string text;        // may hold "&" before the underlined letter
        std::string shortcut;    // shown right-aligned, e.g. "Alt+F4"
    };
    std::vector<Item> items;
    CMenu* wrapper = nullptr;    // the CMenu bound to this handle
};

namespace win {

// A registered window class. The background is erased on WM_ERASEBKGND with
// the brush, or with the system colour `backgroundSysColor` when it is >= 0;
// with neither, nothing is erased.
struct WndClass {
    std::string name;
    UINT style = 0;                  // CS_DBLCLKS, CS_HREDRAW, CS_VREDRAW
    HCURSOR cursor = nullptr;        // null: the arrow
    HBRUSH background = nullptr;
    int backgroundSysColor = -1;
    HICON icon = nullptr;
};

}  // namespace win

struct HWND__ {
    CWnd* wnd = nullptr;             // the object bound to the window
    HWND parent = nullptr;           // null for top-level windows
    HWND owner = nullptr;            // top-levels: the window that owns it
    // Creation order, which is also the dialog tab order. Later children lie
    // on top: they are painted after and hit before earlier ones.
    std::vector<HWND> children;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::string text;                // UTF-8
    CFont* font = nullptr;           // not owned (SetFont/GetFont)
    const win::WndClass* cls = nullptr;
    RECT rect{};                     // screen (top-level) or parent client coordinates
    // Static texts, group boxes and pictures: mouse input over them goes to
    // whatever lies beneath, as if they were not there.
    bool mouseTransparent = false;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;

    // Painting.
    bool invalid = false;
    RECT invalidRect{};              // client coordinates, may reach into the edges
    bool erase = false;              // the pending paint should erase the background
    bool ncDirty = false;            // frame, caption or edges need drawing
    int paintDepth = 0;              // open CPaintDCs
    bool paintBegun = false;         // a CPaintDC was made for the pending WM_PAINT

    // Top-level windows only.
    std::unique_ptr<gdi::BitmapObject> surface;  // the whole window
    int backendId = 0;
    HWND lastFocus = nullptr;        // focus to restore when it is activated again
    std::unique_ptr<HMENU__> sysMenuData;
    std::unique_ptr<CMenu> sysMenu;
    bool closeBoxPressed = false;    // the close box is held down

    bool destroying = false;
    bool IsTopLevel() const { return parent == nullptr; }
};
