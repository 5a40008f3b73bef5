// The Xlib calls of the SDL backend, kept apart because Xlib's macros (None,
// Expose, CursorShape...) clash with the backend's names: backend.h comes
// first, before any X header defines them.
//
//   the lost display       the X IO error handler, and protocol errors
//   the pointer            asked of the X server on a connection of our own
//   a window's role        WM_CLASS, WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE and
//                          _NET_WM_STATE, set before the window is mapped
//   a window's place       asked of the X server on our own connection
//   the display's dpi      the Xft.dpi resource of the root window
#include "backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace backend::detail {

bool XRequestsUnsent(Display* display);  // x11_output.cpp

using LostDisplayHandler = void (*)();

namespace {

LostDisplayHandler g_handler = nullptr;

// For the interface's connections Xlib ends the process if this returns;
// the handler jumps away instead. (The sampling thread's connection is
// XCB's own, which Xlib never sees.)
int OnIOError(Display*) {
    if (g_handler) g_handler();
    _exit(1);
}

// A protocol error (a request about a window that is gone, say) costs the
// tool nothing it needs: Xlib's default handler would end the process, this
// one writes each kind of error (error code and request) to stderr once and
// lets the tool go on. Any connection of the process may call it, from any
// thread.
int OnProtocolError(Display* display, XErrorEvent* e) {
    static std::mutex mutex;
    static std::set<std::pair<int, int>> seen;
    {
        std::lock_guard lock(mutex);
        if (!seen.insert({e->error_code, e->request_code}).second) return 0;
    }
    char error[128] = "";
    char request[128] = "";
    char number[16];
    XGetErrorText(display, e->error_code, error, sizeof error);
    std::snprintf(number, sizeof number, "%d", e->request_code);
    XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
    std::fprintf(stderr, "%s: X protocol error %s, request %s (major %d, minor %d); going on, "
                         "not shown again\n",
                 program_invocation_short_name, error, request[0] ? request : number, e->request_code,
                 e->minor_code);
    return 0;
}

// A connection of our own keeps SDL's event stream out of our queries.
Display* OwnDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The X display and window behind an SDL window.
bool XWindowOf(SDL_Window* sdl, Display*& display, Window& window) {
    if (!sdl) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

void SetAtoms(Display* d, Window w, const char* property, const std::vector<Atom>& atoms) {
    XChangeProperty(d, w, Intern(d, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

}  // namespace

// After SDL has started: SDL puts a handler of its own in place while it
// starts, and hands errors on to the one it found.
void InstallLostDisplayHandler(LostDisplayHandler handler) {
    g_handler = handler;
    XSetIOErrorHandler(OnIOError);
    XSetErrorHandler(OnProtocolError);
}

// The pointer on the screen, asked of the X server itself. SDL's own global
// position is refreshed only by raw device motion, which a warped or
// synthesised pointer (xdotool, remote desktops) never makes.
bool QueryPointer(int& x, int& y) {
    Display* display = OwnDisplay();
    if (!display) return false;
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask) != 0;
}

// Where the window's top-left corner is on the screen now, as the X server
// has it (the window manager may have moved it since SDL last said).
unsigned long XWindowId(SDL_Window* sdl) {
    Display* display;
    Window window;
    return XWindowOf(sdl, display, window) ? window : 0;
}

// Waits for input on the X connection behind `sdl` (or events Xlib has
// already read), for `wakeFd` to be readable, or for timeoutMs to pass.
// 1: X input, 2: the wake-up, 0: neither (the time passed, or a signal
// came), -1: the window has no X connection.
//
// What was asked but not sent yet goes out first; nothing is read here (an
// Xlib flush also reads, so it is made only when requests wait to be sent),
// so a wait with nothing to read makes no failing read of the connection.
int WaitForInput(SDL_Window* sdl, int wakeFd, double timeoutMs) {
    Display* display;
    Window window;
    if (!XWindowOf(sdl, display, window)) return -1;
    if (XRequestsUnsent(display)) XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0) return 1;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const double ns = std::max(0.0, timeoutMs) * 1e6;
    const timespec timeout{static_cast<time_t>(ns / 1e9), static_cast<long>(std::fmod(ns, 1e9))};
    if (ppoll(fds, 2, &timeout, nullptr) <= 0) return 0;
    if (fds[1].revents) return 2;
    return 1;
}

// Whether input waits on the X connection behind `sdl` without reading it:
// events Xlib has queued already (read together with a reply), or, when
// `look` is true, bytes the connection holds (a poll that does not wait).
// A window without an X connection: true, so that SDL is asked.
bool InputWaiting(SDL_Window* sdl, bool look) {
    Display* display;
    Window window;
    if (!XWindowOf(sdl, display, window)) return true;
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    if (!look) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
}

bool WindowOrigin(SDL_Window* sdl, int& x, int& y) {
    Display* sdlDisplay;
    Window window;
    Display* display = OwnDisplay();
    if (!display || !XWindowOf(sdl, sdlDisplay, window)) return false;
    Window child;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

// The Xft.dpi resource as desktops (and xrdb) set it: the root window's
// RESOURCE_MANAGER property, read when our connection was opened. Nothing
// when there is no such resource.
std::optional<std::string> XftDpi() {
    Display* display = OwnDisplay();
    if (!display) return std::nullopt;
    const char* resources = XResourceManagerString(display);
    if (!resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db) return std::nullopt;
    std::optional<std::string> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = std::string(value.addr, strnlen(value.addr, value.size));
    XrmDestroyDatabase(db);
    return dpi;
}

// Tells the window manager what the window is. Must run while the window is
// not mapped: window managers read these when they take a window on, and
// drop _NET_WM_STATE when a window is withdrawn.
//
//   kind        _NET_WM_WINDOW_TYPE   _NET_WM_STATE
//   Main        (SDL's: NORMAL)       (SDL's)
//   Dialog      DIALOG                SKIP_TASKBAR, SKIP_PAGER, MODAL if modal
//   PopupMenu   POPUP_MENU            SKIP_TASKBAR, SKIP_PAGER, ABOVE
//
// Every window is transient for its owner when it has one, and carries the
// program's class.
void DescribeWindow(SDL_Window* sdl, SDL_Window* owner, const WindowRole& role, const char* applicationClass) {
    Display* d;
    Window w;
    if (!XWindowOf(sdl, d, w)) return;
    if (applicationClass && *applicationClass) {
        XClassHint hint;
        hint.res_name = const_cast<char*>(applicationClass);
        hint.res_class = const_cast<char*>(applicationClass);
        XSetClassHint(d, w, &hint);
    }
    Display* ownerDisplay;
    Window ownerWindow;
    if (XWindowOf(owner, ownerDisplay, ownerWindow)) XSetTransientForHint(d, w, ownerWindow);
    if (role.kind != WindowKind::Main) {
        const bool dialog = role.kind == WindowKind::Dialog;
        SetAtoms(d, w, "_NET_WM_WINDOW_TYPE",
                 {Intern(d, dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_POPUP_MENU")});
        std::vector<Atom> state{Intern(d, "_NET_WM_STATE_SKIP_TASKBAR"), Intern(d, "_NET_WM_STATE_SKIP_PAGER")};
        if (dialog && role.modal) state.push_back(Intern(d, "_NET_WM_STATE_MODAL"));
        if (!dialog) state.push_back(Intern(d, "_NET_WM_STATE_ABOVE"));
        SetAtoms(d, w, "_NET_WM_STATE", state);
    }
    XFlush(d);
}

}  // namespace backend::detail
