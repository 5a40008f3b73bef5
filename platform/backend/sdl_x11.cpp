// The one Xlib call of the SDL backend, kept apart because Xlib's macros
// (None, Expose, CursorShape...) clash with the backend's names.
#include <X11/Xlib.h>
#include <unistd.h>

namespace backend::detail {

using LostDisplayHandler = void (*)();

namespace {

LostDisplayHandler g_handler = nullptr;

// Xlib ends the process if this returns; the handler jumps away instead.
int OnIOError(Display*) {
    if (g_handler) g_handler();
    _exit(1);
}

}  // namespace

void InstallLostDisplayHandler(LostDisplayHandler handler) {
    g_handler = handler;
    XSetIOErrorHandler(OnIOError);
}

}  // namespace backend::detail
