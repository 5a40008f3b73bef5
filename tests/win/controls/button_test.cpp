// Push buttons (click on release inside only, pressed look, Space), and which
// controls let the mouse through to their parent; static text and group box
// drawing.
#include <functional>

#include "win/dialog_test_util.h"

namespace {

class ButtonTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(button.Create("Press", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(50, 50, 150, 90), &host, 7));
        button.SetFont(&font, FALSE);
        Pump();
    }
    int Clicks() const { return host.CountCommands(BN_CLICKED); }

    CButton button;
};

enum class Where { Inside, Outside };

struct MouseCase {
    const char* name;
    std::vector<std::pair<const char*, Where>> script;  // "down", "move", "up"
    int clicks;
};

class ButtonMouseTest : public ButtonTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(ButtonMouseTest, ClicksOnReleaseInsideOnly) {
    POINT inside = CenterOf(&button);
    POINT outside = ClientPoint(host, 400, 200);
    for (auto [what, where] : GetParam().script) {
        hb.MoveCursor(where == Where::Inside ? inside : outside);
        if (std::string(what) == "down") hb.MouseDown(1);
        if (std::string(what) == "up") hb.MouseUp(1);
        Pump();
    }
    EXPECT_EQ(Clicks(), GetParam().clicks);
    EXPECT_FALSE(hb.MouseCaptured());
    EXPECT_FALSE(button.IsPushed());
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ButtonMouseTest,
    ::testing::Values(
        MouseCase{"DownUpInside", {{"down", Where::Inside}, {"up", Where::Inside}}, 1},
        MouseCase{"ReleasedOutside", {{"down", Where::Inside}, {"move", Where::Outside}, {"up", Where::Outside}},
                  0},
        MouseCase{"OutAndBackIn",
                  {{"down", Where::Inside}, {"move", Where::Outside}, {"move", Where::Inside}, {"up", Where::Inside}},
                  1},
        MouseCase{"PressedElsewhere", {{"down", Where::Outside}, {"move", Where::Inside}, {"up", Where::Inside}}, 0},
        MouseCase{"TwoQuickClicks",
                  {{"down", Where::Inside}, {"up", Where::Inside}, {"down", Where::Inside}, {"up", Where::Inside}},
                  2}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, LooksPressedWhileHeldAndCapturesTheMouse) {
    button.SetFocus();
    Pump();
    CRect w;
    button.GetWindowRect(&w);
    // Just inside the default border that the focused button shows.
    auto edgePixel = [&] { return hb.ScreenPixel(w.left + 1, w.top + w.Height() / 2); };
    const COLORREF up = edgePixel();

    hb.MoveCursor(CenterOf(&button));
    hb.MouseDown(1);
    Pump();
    EXPECT_TRUE(button.IsPushed());
    EXPECT_TRUE(hb.MouseCaptured());
    EXPECT_EQ(CWnd::GetFocus(), &button);
    EXPECT_NE(edgePixel(), up);

    hb.MoveCursor(ClientPoint(host, 400, 200));  // out: raised again, still captured
    Pump();
    EXPECT_FALSE(button.IsPushed());
    EXPECT_TRUE(hb.MouseCaptured());
    EXPECT_EQ(edgePixel(), up);

    hb.MouseUp(1);
    Pump();
    EXPECT_FALSE(hb.MouseCaptured());
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(ButtonTest, NotifiesItsParentWithIdAndHandle) {
    hb.Click(CenterOf(&button));
    Pump();
    ASSERT_EQ(host.m_commands.size(), 1u);
    EXPECT_EQ(host.m_commands[0].first, MAKEWPARAM(7, BN_CLICKED));
    EXPECT_EQ(host.m_commands[0].second, reinterpret_cast<LPARAM>(button.m_hWnd));
}

TEST_F(ButtonTest, SpaceClicksWhenReleased) {
    button.SetFocus();
    Pump();
    hb.KeyDown(VK_SPACE);
    Pump();
    EXPECT_TRUE(button.IsPushed());
    EXPECT_EQ(Clicks(), 0);
    hb.KeyUp(VK_SPACE);
    Pump();
    EXPECT_FALSE(button.IsPushed());
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresTheMouse) {
    button.EnableWindow(FALSE);
    hb.Click(CenterOf(&button));
    Pump();
    EXPECT_EQ(Clicks(), 0);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(Clicks(), 0);
    button.EnableWindow(TRUE);
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(Clicks(), 1);
}

// Which controls take the mouse themselves and which let it reach the parent.
struct PassCase {
    const char* name;
    std::function<bool(CWnd& parent, std::unique_ptr<CWnd>& out)> make;
    bool passesThrough;
};

class MousePassTest : public ControlTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(MousePassTest, PressReachesTheParentOnlyThroughPassiveControls) {
    std::unique_ptr<CWnd> ctrl;
    ASSERT_TRUE(GetParam().make(host, ctrl));
    Pump();
    const POINT at = ClientPoint(*ctrl, 10, 10);
    hb.Click(at);
    Pump();
    EXPECT_EQ(host.m_presses.size(), GetParam().passesThrough ? 1u : 0u);
    if (!host.m_presses.empty()) {
        POINT inHost = at;  // in the parent's client pixels
        host.ScreenToClient(&inHost);
        EXPECT_EQ(host.m_presses[0], CPoint(inHost));
    }
}

const CRect kPlace(20, 20, 220, 120);

INSTANTIATE_TEST_SUITE_P(
    Kinds, MousePassTest,
    ::testing::Values(
        PassCase{"StaticText",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CStatic>();
                     bool ok = c->Create("text", WS_CHILD | WS_VISIBLE | SS_LEFT, kPlace, &p);
                     out = std::move(c);
                     return ok;
                 },
                 true},
        PassCase{"GroupBox",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CGroupBox>();
                     bool ok = c->Create("group", WS_CHILD | WS_VISIBLE, kPlace, &p);
                     out = std::move(c);
                     return ok;
                 },
                 true},
        PassCase{"BitmapPicture",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CPicture>();
                     bool ok = c->Create(WS_CHILD | WS_VISIBLE | SS_BITMAP, 129, kPlace, &p);
                     out = std::move(c);
                     return ok;
                 },
                 true},
        PassCase{"IconPicture",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CPicture>();
                     bool ok = c->Create(WS_CHILD | WS_VISIBLE | SS_ICON, 128, kPlace, &p);
                     out = std::move(c);
                     return ok;
                 },
                 true},
        PassCase{"Edit",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CEdit>();
                     bool ok = c->Create(WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, kPlace, &p, 5);
                     out = std::move(c);
                     return ok;
                 },
                 false},
        PassCase{"Button",
                 [](CWnd& p, std::unique_ptr<CWnd>& out) {
                     auto c = std::make_unique<CButton>();
                     bool ok = c->Create("b", WS_CHILD | WS_VISIBLE, kPlace, &p, 6);
                     out = std::move(c);
                     return ok;
                 },
                 false}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST_F(ControlTest, PicturesTakeTheSizeOfWhatTheyShow) {
    CPicture bitmap, icon;
    ASSERT_TRUE(bitmap.Create(WS_CHILD | WS_VISIBLE | SS_BITMAP, 129, CRect(0, 0, 10, 10), &host));
    ASSERT_TRUE(icon.Create(WS_CHILD | WS_VISIBLE | SS_ICON, 128, CRect(5, 6, 10, 10), &host));
    EXPECT_EQ(RectInParent(&bitmap), CRect(0, 0, 500, 500));
    EXPECT_EQ(RectInParent(&icon), CRect(5, 6, 37, 38));
}

// The rightmost column with dark (text) pixels of a static showing "&&W&W".
int TextRight(backend::HeadlessBackend& hb, const CWnd& ctrl) {
    CRect w;
    ctrl.GetWindowRect(&w);
    int right = -1;
    for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x)
            if (GetGValue(hb.ScreenPixel(x, y)) < 128) right = std::max(right, x - static_cast<int>(w.left));
    return right;
}

TEST_F(ControlTest, StaticTextShowsAmpersandsOnlyWithoutPrefixProcessing) {
    CStatic prefixed, plain;
    ASSERT_TRUE(prefixed.Create("&W&W", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 200, 30), &host));
    ASSERT_TRUE(plain.Create("&W&W", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, CRect(10, 40, 200, 60), &host));
    prefixed.SetFont(&font);
    plain.SetFont(&font);
    Pump();
    const int withPrefix = TextRight(hb, prefixed);
    const int withoutPrefix = TextRight(hb, plain);
    EXPECT_GT(withPrefix, 0);
    EXPECT_GT(withoutPrefix, withPrefix);  // the two "&" take room only when shown
}

TEST_F(ControlTest, StaticTextWrapsInsideItsRectangle) {
    CStatic text;
    ASSERT_TRUE(text.Create("word word word word word word word word", WS_CHILD | WS_VISIBLE | SS_LEFT,
                            CRect(10, 10, 90, 110), &host));
    text.SetFont(&font);
    Pump();
    // Dark pixels on more than one text line, none beyond the right edge.
    CRect w;
    text.GetWindowRect(&w);
    int lowest = -1;
    for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x)
            if (GetGValue(hb.ScreenPixel(x, y)) < 128) lowest = y - w.top;
    EXPECT_GT(lowest, 20);
    for (int y = w.top; y < w.bottom; ++y) EXPECT_GE(GetGValue(hb.ScreenPixel(w.right, y)), 128);
}

TEST_F(ControlTest, GroupBoxTitleIsCutIntoTheTopLine) {
    CGroupBox group;
    ASSERT_TRUE(group.Create("Title", WS_CHILD | WS_VISIBLE, CRect(10, 10, 300, 200), &host));
    group.SetFont(&font);
    Pump();
    CRect w;
    group.GetWindowRect(&w);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int line = w.top + tm.tmHeight / 2;
    // The frame line runs at the title's middle, except under the title.
    EXPECT_EQ(hb.ScreenPixel(w.right - 20, line), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(hb.ScreenPixel(w.left, w.top + 100), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(hb.ScreenPixel(w.left + 3, line), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(hb.ScreenPixel(w.left + 8, line), GetSysColor(COLOR_BTNFACE));  // just before the title
}

}  // namespace
