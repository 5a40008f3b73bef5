// The display's scale: which source decides, and what the headless backend
// does with a scale (input divided once, windows in device pixels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/backend/scale.h"

namespace {

using backend::ChooseScale;
using backend::Event;
using backend::HeadlessBackend;
using backend::ScaleSources;

TEST(ChooseScale, TheFirstValidSourceDecides) {
    using S = std::optional<std::string>;
    struct Case {
        S qp, gdk, dpi;
        int scale;
        int complaints;
        const char* what;
    };
    const Case cases[] = {
        {{}, {}, {}, 1, 0, "no source"},
        {"2", "3", "384", 2, 0, "QP_SCALE first"},
        {{}, "3", "192", 3, 0, "then GDK_SCALE"},
        {{}, {}, "192", 2, 0, "then Xft.dpi"},
        {"", "", "", 1, 0, "empty values are no source"},
        {"0", {}, "192", 2, 1, "0 is not a scale"},
        {"5", "4", {}, 4, 1, "5 is too large"},
        {"1.5", {}, {}, 1, 1, "not a whole number"},
        {"2x", " 2", "96", 1, 2, "extra characters"},
        {"-2", {}, {}, 1, 1, "no signs"},
        {"1", "4", "384", 1, 0, "1 is a valid choice"},
        {{}, {}, "96", 1, 0, "96 dpi"},
        {{}, {}, "143.9", 1, 0, "1.499 rounds down"},
        {{}, {}, "144", 2, 0, "1.5 rounds half up"},
        {{}, {}, "144.0", 2, 0, "decimals"},
        {{}, {}, "240", 3, 0, "2.5 rounds up"},
        {{}, {}, "1000", 4, 0, "clamped to 4"},
        {{}, {}, "20", 1, 0, "clamped to 1"},
        {{}, {}, "0", 1, 1, "0 dpi"},
        {{}, {}, "abc", 1, 1, "not a number"},
        {{}, {}, "1e3", 1, 1, "no exponents"},
        {{}, {}, "1.2.3", 1, 1, "one point"},
        {"9", "x", "192", 2, 2, "two bad sources, the third decides"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> complaints;
        const int scale = ChooseScale(ScaleSources{c.qp, c.gdk, c.dpi}, complaints);
        EXPECT_EQ(scale, c.scale) << c.what;
        EXPECT_EQ(static_cast<int>(complaints.size()), c.complaints) << c.what;
    }
}

TEST(ChooseScale, ComplaintsNameTheSourceAndItsValue) {
    std::vector<std::string> complaints;
    ChooseScale(ScaleSources{"7", {}, "lots"}, complaints);
    ASSERT_EQ(complaints.size(), 2u);
    EXPECT_NE(complaints[0].find("QP_SCALE"), std::string::npos) << complaints[0];
    EXPECT_NE(complaints[0].find("\"7\""), std::string::npos) << complaints[0];
    EXPECT_NE(complaints[1].find("Xft.dpi"), std::string::npos) << complaints[1];
    EXPECT_NE(complaints[1].find("\"lots\""), std::string::npos) << complaints[1];
}

// The screen and input are in device pixels for the test, in logical ones
// (rounded down) for the window system; windows are made in logical pixels
// and shown in device ones.
TEST(HeadlessBackend, AtScaleTwoInputIsDividedOnceAndWindowsAreDoubled) {
    HeadlessBackend hb(3840, 2160, 2);
    EXPECT_EQ(hb.Scale(), 2);
    EXPECT_EQ(hb.ScreenSize().cx, 1920);
    EXPECT_EQ(hb.ScreenSize().cy, 1080);
    EXPECT_EQ(hb.DeviceScreenSize().cx, 3840);

    gdi::BitmapObject surface;
    surface.scale = 2;
    surface.width = 200;
    surface.height = 100;
    surface.bits.assign(200 * 100, RGB(1, 2, 3));
    surface.dirty = RECT{0, 0, 200, 100};
    const int w = hb.CreateWindow("w", RECT{10, 20, 110, 70}, &surface, {});
    hb.ShowWindow(w, true);
    hb.Present(w, &surface);
    EXPECT_EQ(CRect(hb.WindowRect(w)), CRect(20, 40, 220, 140));
    EXPECT_EQ(hb.DeviceOrigin(w).x, 20);
    EXPECT_EQ(hb.ScreenPixel(219, 139), RGB(1, 2, 3));
    EXPECT_EQ(hb.ScreenPixel(220, 139), 0u);

    hb.Click(POINT{41, 61});
    Event ev;
    ASSERT_TRUE(hb.PollEvent(ev));
    EXPECT_EQ(ev.type, Event::Type::MouseMove);
    EXPECT_EQ(CPoint(ev.screen), CPoint(20, 30));
    EXPECT_EQ(CPoint(ev.device), CPoint(41, 61));
    ASSERT_TRUE(hb.PollEvent(ev));
    EXPECT_EQ(CPoint(ev.screen), CPoint(20, 30));
    EXPECT_EQ(CPoint(hb.CursorPos()), CPoint(20, 30));
    hb.MoveCursor(POINT{-3, -1});
    EXPECT_EQ(CPoint(hb.CursorPos()), CPoint(-2, -1)) << "rounded down, also left of the screen";

    // A window manager may put it at a device pixel between logical ones;
    // the window system's logical place for it leaves it there.
    hb.MoveByWindowManager(w, POINT{301, 77});
    while (hb.PollEvent(ev) && ev.type != Event::Type::Moved) {}
    EXPECT_EQ(CPoint(ev.screen), CPoint(150, 38));
    EXPECT_EQ(CPoint(ev.device), CPoint(301, 77));
    hb.MoveWindow(w, RECT{150, 38, 250, 88}, &surface);
    EXPECT_EQ(CRect(hb.WindowRect(w)), CRect(301, 77, 501, 177));
    hb.MoveWindow(w, RECT{151, 38, 251, 88}, &surface);
    EXPECT_EQ(CRect(hb.WindowRect(w)), CRect(302, 76, 502, 176));
    hb.DestroyWindow(w);
}

}  // namespace
