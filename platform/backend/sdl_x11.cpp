// The Xlib calls of the SDL backend, kept apart because Xlib's macros
// (None, Expose, CursorShape...) clash with the backend's names: the error
// handlers and the pointer query.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace backend::detail {

using LostDisplayHandler = void (*)();
bool IsSamplingDisplay(Display* d);  // x11_sampling.cpp

namespace {

LostDisplayHandler g_handler = nullptr;

// For the interface's connections Xlib ends the process if this returns;
// the handler jumps away instead. A sampling thread's connection has an
// exit handler of its own that returns: nothing happens here for it (it
// runs on that thread and must not jump into another).
int OnIOError(Display* d) {
    if (IsSamplingDisplay(d)) return 0;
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
// synthesised pointer (xdotool, remote desktops) never makes. A connection
// of our own keeps SDL's event stream out of it.
bool QueryPointer(int& x, int& y) {
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask) != 0;
}

}  // namespace backend::detail
