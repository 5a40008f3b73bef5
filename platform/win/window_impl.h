// The window system's inside: the window record behind an HWND, window
// classes, menus and cursors, and the services that dialogs and controls
// build on (modal loops, geometry in surface pixels, mouse transparency).
// The tool itself uses wnd.h only.
//
// Sections:
//   1. cursors, menus, window classes
//   2. the window record (HWND__)
//   3. geometry: non-client edges, surface and screen positions
//   4. the message loop: modal loops, quit, clock
//   5. focus, activation, input state
//
// Coordinates, as everywhere in the window system:
//   screen   pixels of the screen (top-level window rectangles)
//   window   a child's rectangle is in its parent's client coordinates
//   client   (0,0) at the top-left of the client area
//   surface  pixels of the top-level window's surface (the whole window,
//            frame and caption included); children are rectangles of it
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../backend/backend.h"
#include "../draw/gdi.h"
#include "wnd.h"

// ------------------------------------------- 1. cursors, menus, window classes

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

// System commands beyond wnd.h: the system menu opened by keyboard or mouse.
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;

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

// The class used when CreateEx gets no class name: arrow cursor, COLOR_BTNFACE
// background. Dialogs and controls use it (or a class of their own).
const WndClass& DefaultClass();
// Registers (or replaces) a class by name and returns the name, valid for the
// life of the process. A class name CreateEx does not know is registered on
// the fly as a copy of the default class.
const char* RegisterClass(const char* name, UINT style, HCURSOR cursor,
                          HBRUSH background, int backgroundSysColor = -1);
const WndClass* FindClass(const char* name);

}  // namespace win

// ---------------------------------------------------- 2. the window record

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
    int captionPressed = 0;          // the close box is held down

    bool destroying = false;
    bool IsTopLevel() const { return parent == nullptr; }
};

namespace win {

// Null for null, destroyed or unknown handles.
HWND Check(HWND h);
// The top-level windows in z-order, bottom to top.
std::vector<HWND> TopLevels();
HWND TopLevelOf(HWND h);
bool IsDescendant(HWND h, HWND ancestor);  // true when h == ancestor too
// Visible with every ancestor; only such windows are painted and hit.
bool IsShown(HWND h);
// Enabled with every ancestor (input to it is dispatched).
bool AcceptsInput(HWND h);

// ------------------------------------ 3. geometry: edges, surface and screen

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

// Top-level windows created while one of these lives are modal to their
// owner (a dialog run with DoModal, a message box): the window manager is
// told so, and keeps them above the owner.
class ModalCreation {
public:
    ModalCreation();
    ~ModalCreation();
    ModalCreation(const ModalCreation&) = delete;
    ModalCreation& operator=(const ModalCreation&) = delete;
};

// --------------------------------- 4. the message loop: modal loops, quit, clock

// A nested run of the one message loop; it returns once `done` is true or a
// quit was requested. It keeps delivering every window's timers and paints.
void RunModalLoop(const bool& done);
// Set by PostQuitMessage, by the main window going away and by the backend's
// Quit event (a signal, a lost display, the end of a headless script); from
// then on every modal loop returns at once. A newly installed backend starts
// without it.
bool QuitRequested();
int QuitCode();
// For tests: forget a previous quit so that a fresh run can start.
void ResetQuit();
// Milliseconds of the backend clock.
double Now();
// Shows what changed in every top-level surface (the loop does this after
// each message and before it waits).
void PresentAll();
// The message being dispatched (innermost), or null.
const MSG* CurrentMessage();

// --------------------------------------------- 5. focus, activation, input state

HWND Focus();
HWND ActiveWindow();
// Activates a top-level window: WM_ACTIVATE to the old and new one, captions
// redrawn, the backend window raised, focus restored into it.
void Activate(HWND topLevel);
HWND Capture();
// Opens the system menu of a top-level window under its caption icon and
// tracks it until an item is chosen or it is dismissed (a nested loop). A
// chosen item is sent as WM_SYSCOMMAND to the window.
void TrackSystemMenu(HWND topLevel, bool byKeyboard);
// Windows that should keep getting keyboard input while they track (the
// popup menu); null when none.
HWND KeyboardGrab();
void SetKeyboardGrab(HWND h);

// Draws the frame and caption of a top-level, or the edges of a child, now.
void DrawNonClient(HWND h);

}  // namespace win
