// X protocol errors on the program's own X connection (SDL's): each kind is
// told on stderr once, and the connection and the program go on. Needs a
// display: CTest runs it under Xvfb; without one it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/clock.h"
#include "platform/backend/x11_sampling.h"

// Last: Xlib's macros (None, Status...) clash with names above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

TEST(XProtocolError, IsToldOncePerKindAndTheProgramGoesOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string error;
    std::unique_ptr<backend::Backend> b(backend::CreateSdlBackend(error));
    ASSERT_TRUE(b) << error;
    SDL_Window* window = SDL_CreateWindow("x error", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;

    // A window that is gone, as one of the program's can be by the time a
    // request about it arrives.
    const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);

    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = gone;
        ev.xclient.format = 32;
        XSendEvent(display, gone, False, 0, &ev);
        XSync(display, False);
    }
    XMapWindow(display, gone);
    XSync(display, False);
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
    EXPECT_NE(told.find("BadWindow"), std::string::npos) << told;
    EXPECT_NE(told.find("X_SendEvent"), std::string::npos) << told;
    EXPECT_NE(told.find("X_MapWindow"), std::string::npos) << told;

    // The connection still serves the program: a window shows and events come.
    SDL_ShowWindow(window);
    XSync(display, False);
    SDL_PumpEvents();
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    SDL_DestroyWindow(window);
}

// The sampling thread's own connection waits for a reply by reading it; the
// error that comes in its place when the followed window is gone must end
// that wait too: the query falls back to the root window, and the queries
// after it (their replies in order) go on on the same connection.
TEST(XProtocolError, ASamplingQueryOfAWindowThatIsGoneFallsBackToTheScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const Window root = DefaultRootWindow(display);
    const Window followed = XCreateSimpleWindow(display, root, 30, 40, 50, 50, 0, 0, 0);
    XWarpPointer(display, 0, root, 0, 0, 0, 0, 100, 200);
    XSync(display, False);

    const backend::Clock clock;
    auto source = backend::detail::CreateX11SamplingSource(clock, followed);
    ASSERT_TRUE(source);
    POINT screen{};
    std::optional<POINT> origin;
    unsigned buttons = 99;
    ASSERT_TRUE(source->QueryPointer(screen, origin, buttons));
    EXPECT_EQ(screen.x, 100);
    EXPECT_EQ(screen.y, 200);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->x, 30);
    EXPECT_EQ(origin->y, 40);
    EXPECT_EQ(buttons, 0u);

    XDestroyWindow(display, followed);
    XSync(display, False);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        XWarpPointer(display, 0, root, 0, 0, 0, 0, 110 + i, 210);
        XSync(display, False);
        origin.reset();
        ASSERT_TRUE(source->QueryPointer(screen, origin, buttons));
        EXPECT_EQ(screen.x, 110 + i);
        EXPECT_EQ(screen.y, 210);
        EXPECT_FALSE(origin) << "the window that is gone gives no place";
    }
    EXPECT_FALSE(backend::detail::SamplingDisplayLost());
    XCloseDisplay(display);
}
