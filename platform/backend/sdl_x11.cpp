// The one Xlib call of the SDL backend, kept apart because Xlib's macros
// (None, Expose, CursorShape...) clash with the backend's names.
#include <X11/Xlib.h>
#include <unistd.h>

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

}  // namespace

void InstallLostDisplayHandler(LostDisplayHandler handler) {
    g_handler = handler;
    XSetIOErrorHandler(OnIOError);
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
