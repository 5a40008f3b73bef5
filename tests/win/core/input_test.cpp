// Mouse routing: the deepest window under the pointer in client pixels,
// transparent and disabled children, capture, double clicks by class,
// cursors (class cursor first, then the handler's SetCursor), activation.
#include "win/window_test_util.h"

namespace {

std::set<UINT> kMouse{WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,      WM_LBUTTONDBLCLK,
                      WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_CAPTURECHANGED};

Seen At(const char* who, UINT message, WPARAM flags, int x, int y) {
    return Seen{who, message, flags, MAKELPARAM(x, y)};
}

class MouseTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(top.Create(kTopStyle, RECT{100, 100, 500, 400}));
        ASSERT_TRUE(a.Create(kChildStyle, RECT{20, 20, 120, 120}, &top, 1));
        // Later children lie on top: t covers a's right half and more.
        ASSERT_TRUE(t.Create(kChildStyle, RECT{70, 50, 170, 90}, &top, 2));
        t.m_hWnd->mouseTransparent = true;
        Pump();
        log.clear();
    }
    void ClickAt(const CWnd& w, int x, int y) {
        hb.Click(OnScreen(w, x, y));
        Pump();
    }
    std::vector<Seen> log;
    Probe top{"top", &log, kMouse}, a{"a", &log, kMouse}, t{"t", &log, kMouse};
};

TEST_F(MouseTest, PressesGoToTheDeepestWindowInItsClientPixels) {
    ClickAt(a, 5, 6);
    ClickAt(top, 300, 200);
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN),
              (std::vector<Seen>{At("a", WM_LBUTTONDOWN, MK_LBUTTON, 5, 6),
                                 At("top", WM_LBUTTONDOWN, MK_LBUTTON, 300, 200)}));
    EXPECT_EQ(Only(log, WM_LBUTTONUP), (std::vector<Seen>{At("a", WM_LBUTTONUP, 0, 5, 6),
                                                          At("top", WM_LBUTTONUP, 0, 300, 200)}));
}

TEST_F(MouseTest, TransparentChildrenLetInputThroughToWhatLiesBeneath) {
    ClickAt(t, 10, 10);  // over a: a gets it
    ClickAt(t, 80, 10);  // beyond a: the parent gets it
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN),
              (std::vector<Seen>{At("a", WM_LBUTTONDOWN, MK_LBUTTON, 60, 40),
                                 At("top", WM_LBUTTONDOWN, MK_LBUTTON, 150, 60)}));
}

TEST_F(MouseTest, DisabledChildrenLetInputThroughToTheParent) {
    a.EnableWindow(FALSE);
    ClickAt(a, 5, 6);
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN), (std::vector<Seen>{At("top", WM_LBUTTONDOWN, MK_LBUTTON, 25, 26)}));
}

TEST_F(MouseTest, CaptureTakesEveryMouseMessageInTheCapturersCoordinates) {
    Probe other("other", &log, kMouse);
    ASSERT_TRUE(other.Create(kTopStyle, RECT{600, 100, 800, 300}));
    top.SetActiveWindow();
    Pump();
    log.clear();
    hb.MoveCursor(OnScreen(a, 10, 10));
    hb.MouseDown(3);
    Pump();
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_TRUE(hb.MouseCaptured());
    EXPECT_EQ(CWnd::GetCapture(), &a);
    POINT aOrigin = OnScreen(a, 0, 0);
    hb.MoveCursor(OnScreen(top, 300, 200));          // over the parent
    hb.MoveCursor(OnScreen(other, 50, 50));          // over another window
    hb.MoveCursor(POINT{1900, 1000});                // over no window at all
    hb.MouseUp(3);
    Pump();
    POINT o = OnScreen(other, 50, 50), p = OnScreen(top, 300, 200);
    EXPECT_EQ(log, (std::vector<Seen>{
                       At("a", WM_MOUSEMOVE, 0, 10, 10),
                       At("a", WM_RBUTTONDOWN, MK_RBUTTON, 10, 10),
                       At("a", WM_MOUSEMOVE, MK_RBUTTON, p.x - aOrigin.x, p.y - aOrigin.y),
                       At("a", WM_MOUSEMOVE, MK_RBUTTON, o.x - aOrigin.x, o.y - aOrigin.y),
                       At("a", WM_MOUSEMOVE, MK_RBUTTON, 1900 - aOrigin.x, 1000 - aOrigin.y),
                       At("a", WM_RBUTTONUP, 0, 1900 - aOrigin.x, 1000 - aOrigin.y),
                   }));
    log.clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_FALSE(hb.MouseCaptured());
    EXPECT_EQ(log, (std::vector<Seen>{{"a", WM_CAPTURECHANGED, 0, 0}}));
    EXPECT_TRUE(ReleaseCapture()) << "releasing without a capture is fine";
    ClickAt(top, 300, 200);
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN).at(0).who, "top");
}

TEST_F(MouseTest, CaptureOfADisabledWindowDropsItsInput) {
    a.SetCapture();
    top.EnableWindow(FALSE);
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "disabling releases the capture";
    EXPECT_EQ(log.back(), (Seen{"a", WM_CAPTURECHANGED, 0, 0}));
    ClickAt(a, 5, 5);
    EXPECT_TRUE(Only(log, WM_LBUTTONDOWN).empty());
}

TEST_F(MouseTest, DoubleClicksOnlyForClassesThatAskForThem) {
    Probe dbl("dbl", &log, kMouse);
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(cls, AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW))) << "registered once";
    ASSERT_TRUE(dbl.Create(kChildStyle, RECT{200, 150, 300, 250}, &top, 3, 0, cls));
    Pump();
    log.clear();
    hb.DoubleClick(OnScreen(dbl, 1, 2));
    hb.DoubleClick(OnScreen(a, 3, 4));
    Pump();
    std::vector<Seen> downs;
    for (auto& s : log)
        if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONDBLCLK) downs.push_back(s);
    EXPECT_EQ(downs, (std::vector<Seen>{At("dbl", WM_LBUTTONDOWN, MK_LBUTTON, 1, 2),
                                        At("dbl", WM_LBUTTONDBLCLK, MK_LBUTTON, 1, 2),
                                        At("a", WM_LBUTTONDOWN, MK_LBUTTON, 3, 4),
                                        At("a", WM_LBUTTONDOWN, MK_LBUTTON, 3, 4)}));
}

TEST_F(MouseTest, ClassCursorFirstThenWhatTheHandlerSets) {
    Probe edit("edit", &log, kMouse);
    ASSERT_TRUE(edit.Create(kChildStyle, RECT{200, 150, 300, 250}, &top, 3, 0,
                            AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_IBEAM))));
    bool cross = false;
    top.m_onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_MOUSEMOVE && cross) SetCursor(LoadCursor(nullptr, IDC_CROSS));
        return false;
    };
    auto moveTo = [&](const CWnd& w, int x, int y) {
        hb.MoveCursor(OnScreen(w, x, y));
        Pump();
        return hb.Cursor();
    };
    using S = backend::CursorShape;
    EXPECT_EQ(moveTo(edit, 5, 5), S::IBeam);
    EXPECT_EQ(moveTo(top, 300, 10), S::Arrow);
    cross = true;
    EXPECT_EQ(moveTo(top, 301, 10), S::Cross) << "the handler's cursor wins over the class cursor";
    EXPECT_EQ(moveTo(edit, 5, 5), S::IBeam);
    cross = false;
    EXPECT_EQ(moveTo(top, 302, 10), S::Arrow) << "the class cursor again once the handler stops";
    // While the mouse is captured only the handler sets the cursor.
    cross = true;
    top.SetCapture();
    EXPECT_EQ(moveTo(edit, 6, 6), S::Cross);
    ReleaseCapture();
}

TEST_F(MouseTest, CursorPositionIsKnownAnywhereOnTheScreen) {
    hb.MoveCursor(POINT{1800, 50});
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 1800);
    EXPECT_EQ(p.y, 50);
    SetCursorPos(10, 20);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST_F(MouseTest, APressActivatesAnotherTopLevelAndItsLastFocus) {
    Probe other("other", &log, kMouse), field("field", &log, kMouse);
    ASSERT_TRUE(other.Create(kTopStyle, RECT{600, 100, 800, 300}));
    ASSERT_TRUE(field.Create(kChildStyle, RECT{10, 10, 50, 50}, &other, 1));
    field.SetFocus();
    a.SetFocus();
    EXPECT_EQ(CWnd::GetActiveWindow(), &top);
    ClickAt(other, 150, 150);
    EXPECT_EQ(CWnd::GetActiveWindow(), &other);
    EXPECT_EQ(CWnd::GetFocus(), &field);
    ClickAt(top, 300, 200);
    EXPECT_EQ(CWnd::GetFocus(), &a);
}

}  // namespace

namespace {

TEST_F(MouseTest, APressOnAWindowDisabledByAModalOneBringsTheModalOneForward) {
    Probe modal("modal", &log, kMouse);
    ASSERT_TRUE(modal.CreateEx(0, nullptr, "modal", kTopStyle, 200, 200, 300, 300, top.m_hWnd, 0));
    top.EnableWindow(FALSE);
    Probe other("other", &log, kMouse);
    ASSERT_TRUE(other.Create(kTopStyle, RECT{600, 100, 800, 300}));
    Pump();
    EXPECT_EQ(CWnd::GetActiveWindow(), &other);
    win::Activate(top.m_hWnd);
    EXPECT_EQ(CWnd::GetActiveWindow(), &other) << "a disabled window is not activated";
    log.clear();
    ClickAt(top, 10, 10);
    EXPECT_EQ(CWnd::GetActiveWindow(), &modal);
    EXPECT_TRUE(log.empty()) << "the press itself is dropped";
    EXPECT_EQ(hb.Windows().back(), modal.m_hWnd->backendId) << "raised to the top";
}

}  // namespace
