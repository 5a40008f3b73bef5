// Pointer moves through the X server's XTest extension, on an XCB connection
// of the mover's own (a thread of the validation uses it; the sampling
// thread's connection and the interface's stay untouched).
//
// A move is one FakeInput request (a motion to absolute root coordinates)
// followed by a QueryPointer: the server handles requests in order, so the
// reply comes after the move was taken, and it says where the pointer went.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "x11_pointer_mover.h"

namespace backend::detail {

namespace {

class X11PointerMover : public PointerMover {
public:
    X11PointerMover(xcb_connection_t* connection, xcb_window_t root) : m_connection(connection), m_root(root) {}
    ~X11PointerMover() override { xcb_disconnect(m_connection); }
    X11PointerMover(const X11PointerMover&) = delete;
    X11PointerMover& operator=(const X11PointerMover&) = delete;

    bool Position(POINT& screen) override {
        xcb_generic_error_t* error = nullptr;
        xcb_query_pointer_reply_t* r =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), &error);
        free(error);
        if (!r) return false;
        screen = POINT{r->root_x, r->root_y};
        free(r);
        return true;
    }

    bool MoveTo(POINT screen, POINT& reached) override {
        // detail 0: absolute coordinates on the given root window.
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(screen.x), static_cast<int16_t>(screen.y), 0);
        return Position(reached);
    }

    // A grab of our own, asked for and given back at once, is refused with
    // AlreadyGrabbed (or Frozen) exactly while another client holds one.
    bool GrabbedByAnother() override {
        const xcb_grab_pointer_cookie_t cookie =
            xcb_grab_pointer(m_connection, 0, m_root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME);
        xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(m_connection, cookie, nullptr);
        if (!r) return false;
        const uint8_t status = r->status;
        free(r);
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
        }
        return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

}  // namespace

std::unique_ptr<PointerMover> CreateX11PointerMover(std::string& error) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "no display could be opened";
        return nullptr;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(connection);
        error = "the X server has no XTest extension";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(connection);
        error = "the display has no such screen";
        return nullptr;
    }
    return std::make_unique<X11PointerMover>(connection, it.data->root);
}

}  // namespace backend::detail
