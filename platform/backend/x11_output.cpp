// Xlib's output buffer, seen through its internal header. That header's
// macros (min, max, BOOL) clash with the standard library and this program's
// own types, so it is included here alone.
#include <X11/Xlibint.h>

namespace backend::detail {

// Whether Xlib holds requests it has not sent yet: an XFlush then has
// something to send (it also reads the connection, so it is not made for
// nothing).
bool XRequestsUnsent(Display* display) { return display->bufptr != display->buffer; }

}  // namespace backend::detail
