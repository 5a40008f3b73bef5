// The headless backend on its own: the script of steps and the virtual
// clock, presenting only the dirty part, the screen read back by z-order, and
// installing itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/draw/dc.h"

namespace {

using backend::Event;
using backend::HeadlessBackend;

// A surface of one colour with its dirty rectangle.
gdi::BitmapObject Surface(int width, int height, COLORREF colour, RECT dirty) {
    gdi::BitmapObject s;
    s.width = width;
    s.height = height;
    s.bits.assign(static_cast<size_t>(width) * height, colour);
    s.dirty = dirty;
    return s;
}

TEST(HeadlessBackend, InstallsItselfAndGivesThePreviousOneBack) {
    backend::Backend* before = backend::Installed();
    {
        HeadlessBackend outer;
        EXPECT_EQ(backend::Installed(), &outer);
        {
            HeadlessBackend inner;
            EXPECT_EQ(&backend::Current(), &inner);
        }
        EXPECT_EQ(backend::Installed(), &outer);
    }
    EXPECT_EQ(backend::Installed(), before);
}

// Waiting: queued input first; then the clock jumps to the earlier of the
// deadline and the Advance target; then the next step runs; with none left,
// Quit.
TEST(HeadlessBackend, WaitingRunsTheScriptOnTheVirtualClock) {
    HeadlessBackend hb;
    std::vector<int> ran;
    hb.Step([&] { ran.push_back(1); hb.Advance(100); });
    hb.Step([&] { ran.push_back(2); hb.Key('A'); });
    Event ev;
    EXPECT_FALSE(hb.WaitEvent(-1, ev)) << "step 1 queues nothing";
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_TRUE(hb.AdvancePending());
    EXPECT_FALSE(hb.WaitEvent(40, ev)) << "the deadline comes first";
    EXPECT_EQ(hb.NowMs(), 40);
    EXPECT_FALSE(hb.WaitEvent(-1, ev));
    EXPECT_EQ(hb.NowMs(), 100);
    EXPECT_FALSE(hb.AdvancePending());
    ASSERT_TRUE(hb.WaitEvent(-1, ev));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(ev.type, Event::Type::KeyDown);
    EXPECT_EQ(ev.vkey, 'A');
    ASSERT_TRUE(hb.PollEvent(ev));
    EXPECT_EQ(ev.type, Event::Type::KeyUp);
    ASSERT_TRUE(hb.WaitEvent(-1, ev));
    EXPECT_EQ(ev.type, Event::Type::Quit) << "the script ran out";
}

TEST(HeadlessBackend, PresentsOnlyTheDirtyPartAndShowsTheTopWindow) {
    HeadlessBackend hb(100, 100);
    gdi::BitmapObject red = Surface(20, 20, RGB(255, 0, 0), RECT{0, 0, 10, 20});
    gdi::BitmapObject blue = Surface(20, 20, RGB(0, 0, 255), RECT{0, 0, 20, 20});
    const int below = hb.CreateWindow("below", RECT{10, 10, 30, 30}, &red, backend::WindowRole{});
    const int above = hb.CreateWindow("above", RECT{20, 10, 40, 30}, &blue, backend::WindowRole{});
    hb.ShowWindow(below, true);
    hb.ShowWindow(above, true);
    hb.Present(below, &red);
    hb.Present(above, &blue);
    EXPECT_TRUE(IsRectEmpty(&red.dirty)) << "presenting takes the dirty rectangle";

    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {10, 10, RGB(255, 0, 0)},  // below, presented part
        {19, 29, RGB(255, 0, 0)},
        {29, 10, RGB(0, 0, 255)},  // where they overlap, the later one is on top
        {39, 29, RGB(0, 0, 255)},
        {9, 10, 0},                // outside every window
        {40, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(hb.ScreenPixel(c.x, c.y), c.expected) << c.x << "," << c.y;

    hb.RaiseWindow(below);
    EXPECT_EQ(hb.ScreenPixel(25, 15), 0u) << "raised, the never-presented half of `below` shows";
    EXPECT_EQ(hb.Windows(), (std::vector<int>{above, below}));
    hb.ShowWindow(below, false);
    EXPECT_EQ(hb.ScreenPixel(25, 15), RGB(0, 0, 255));
    EXPECT_EQ(hb.Windows(), (std::vector<int>{above}));
}

// Two strips drawn far apart are presented as two strips: what lies between
// them, changed without being drawn through a context, stays as it was shown.
TEST(HeadlessBackend, PresentsTheDirtyPartsApart) {
    HeadlessBackend hb(100, 100);
    gdi::BitmapObject s = Surface(20, 40, RGB(255, 0, 0), RECT{});
    const int w = hb.CreateWindow("w", RECT{0, 0, 20, 40}, &s, backend::WindowRole{});
    hb.ShowWindow(w, true);
    gdi::MarkDirty(&s, RECT{0, 0, 20, 40});
    hb.Present(w, &s);
    std::fill(s.bits.begin(), s.bits.end(), RGB(0, 255, 0));
    gdi::MarkDirty(&s, RECT{0, 2, 20, 4});
    gdi::MarkDirty(&s, RECT{5, 30, 10, 31});
    hb.Present(w, &s);
    EXPECT_TRUE(IsRectEmpty(&s.dirty));
    EXPECT_TRUE(gdi::DirtyParts(s).Empty());
    const struct {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {0, 2, RGB(0, 255, 0)}, {19, 3, RGB(0, 255, 0)}, {5, 30, RGB(0, 255, 0)}, {9, 30, RGB(0, 255, 0)},
        {0, 1, RGB(255, 0, 0)}, {0, 4, RGB(255, 0, 0)},  {10, 20, RGB(255, 0, 0)}, {4, 30, RGB(255, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(hb.ScreenPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

}  // namespace
