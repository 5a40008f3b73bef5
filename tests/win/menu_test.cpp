// The system menu (entries, what the tool appends, choosing by keys and by
// mouse, dismissing) and the caption: close box, Alt+F4, dragging.
#include "win/scale_shots.h"
#include "win/window_test_util.h"

namespace {

constexpr UINT IDM_ABOUT = 16;

class CaptionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(w.Create(kTopStyle, RECT{100, 100, 500, 400}));
        ASSERT_TRUE(field.Create(kChildStyle, RECT{10, 10, 100, 40}, &w, 1));
        CMenu* menu = w.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUT, "quillPath1_v1 \xEC\xA0\x95\xEB\xB3\xB4(&A)...");
        field.SetFocus();
        Pump();
        log.clear();
    }
    // The centre of a caption part, on the screen.
    POINT Centre(RECT part) const {
        CRect r;
        w.GetWindowRect(&r);
        return POINT{r.left + (part.left + part.right) / 2, r.top + (part.top + part.bottom) / 2};
    }
    // The menu popup while it is open.
    CWnd* Popup() const { return CWnd::FromHandle(win::KeyboardGrab()); }
    std::vector<UINT> Commands() const {
        std::vector<UINT> out;
        for (auto& s : Only(log, WM_SYSCOMMAND)) out.push_back(static_cast<UINT>(s.wParam));
        return out;
    }

    std::vector<Seen> log;
    Probe w{"w", &log, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_MOVE}};
    Probe field{"field", &log, {WM_KILLFOCUS}};
};

TEST_F(CaptionTest, SystemMenuHoldsMoveCloseAndWhatTheToolAppends) {
    CMenu* menu = w.GetSystemMenu(FALSE);
    ASSERT_EQ(menu->GetMenuItemCount(), 4);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);
    EXPECT_EQ(menu->GetMenuItemID(1), SC_CLOSE);
    EXPECT_EQ(menu->GetMenuString(1), "&Close");
    EXPECT_EQ(menu->GetMenuItemID(2), 0u);
    EXPECT_EQ(menu->GetMenuItemID(3), IDM_ABOUT);
    EXPECT_EQ(CMenu::FromHandle(menu->m_hMenu), menu);
    EXPECT_EQ(w.GetSystemMenu(TRUE), nullptr);
    EXPECT_EQ(w.GetSystemMenu(FALSE)->GetMenuItemCount(), 2) << "reverted to the platform's entries";
    EXPECT_EQ(field.GetSystemMenu(FALSE), nullptr) << "child windows have none";
}

struct MenuKeysCase {
    const char* name;
    std::vector<UINT> keys;
    std::vector<UINT> commands;
};

class MenuKeysTest : public CaptionTest, public ::testing::WithParamInterface<MenuKeysCase> {};

TEST_P(MenuKeysTest, AltSpaceOpensTheMenuAndKeysChoose) {
    w.m_onMessage = [](UINT m, WPARAM, LPARAM, LRESULT&) { return m == WM_CLOSE; };  // stays open
    bool open = false;
    CRect popupRect;
    hb.Step([&] {
        CWnd* popup = Popup();
        open = popup && popup->IsWindowVisible();
        if (popup) popup->GetWindowRect(&popupRect);
        for (UINT k : GetParam().keys) hb.Key(k);
    });
    hb.Key(VK_SPACE, backend::kAltModifier);
    Pump();
    EXPECT_TRUE(open);
    // Under the caption's icon.
    EXPECT_EQ(popupRect.left, 101);
    EXPECT_EQ(popupRect.top, 101 + win::kCaptionHeight);
    EXPECT_EQ(Popup(), nullptr) << "closed again";
    EXPECT_EQ(Commands(), GetParam().commands);
    EXPECT_EQ(CWnd::GetFocus(), &field) << "the menu never takes the focus";
    EXPECT_TRUE(Only(log, WM_KILLFOCUS).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeysTest,
    ::testing::Values(
        MenuKeysCase{"UpWrapsToTheLastItem", {VK_UP, VK_RETURN}, {SC_KEYMENU, IDM_ABOUT}},
        MenuKeysCase{"DownSkipsTheSeparator", {VK_DOWN, VK_DOWN, VK_RETURN}, {SC_KEYMENU, IDM_ABOUT}},
        MenuKeysCase{"UnderlinedLetter", {'A'}, {SC_KEYMENU, IDM_ABOUT}},
        MenuKeysCase{"FirstItemIsHighlighted", {VK_DOWN, VK_RETURN}, {SC_KEYMENU, SC_CLOSE}},
        MenuKeysCase{"EscapeChoosesNothing", {VK_DOWN, VK_ESCAPE}, {SC_KEYMENU}}),
    [](const ::testing::TestParamInfo<MenuKeysCase>& i) { return std::string(i.param.name); });

TEST_F(CaptionTest, ClickOnTheIconOpensTheMenuAndAClickChooses) {
    hb.Step([&] {
        CWnd* popup = Popup();
        ASSERT_NE(popup, nullptr);
        // The fourth item: two items of 24, a separator of 9, inside a 1-pixel border.
        hb.Click(OnScreen(*popup, 40, 24 + 24 + 9 + 12));
    });
    hb.Click(Centre(win::CaptionIconRect(w.m_hWnd)));
    Pump();
    EXPECT_EQ(Commands(), (std::vector<UINT>{SC_MOUSEMENU, IDM_ABOUT}));
}

TEST_F(CaptionTest, APressOutsideTheMenuDismissesIt) {
    hb.Step([&] { hb.Click(POINT{1500, 900}); });
    hb.Click(Centre(win::CaptionIconRect(w.m_hWnd)));
    Pump();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(Commands(), std::vector<UINT>{SC_MOUSEMENU});
}

TEST_F(CaptionTest, CloseBoxClosesOnReleaseInsideOnly) {
    POINT box = Centre(win::CloseBoxRect(w.m_hWnd));
    hb.MoveCursor(box);
    hb.MouseDown(1);
    hb.MoveCursor(POINT{box.x - 100, box.y});
    hb.MouseUp(1);
    Pump();
    EXPECT_TRUE(IsWindow(w.m_hWnd)) << "released away from the box";
    EXPECT_FALSE(hb.MouseCaptured());
    hb.Click(box);
    Pump();
    EXPECT_EQ(Commands(), std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(Only(log, WM_CLOSE).size(), 1u);
    EXPECT_EQ(w.m_hWnd, nullptr) << "the default closing destroys the window";
}

TEST_F(CaptionTest, AltF4AndTheWindowManagersCloseSendSysCommandClose) {
    w.m_onMessage = [](UINT m, WPARAM, LPARAM, LRESULT&) { return m == WM_CLOSE; };  // stays open
    hb.Key(VK_F4, backend::kAltModifier);
    hb.RequestClose(w.m_hWnd->backendId);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<UINT>{SC_CLOSE, SC_CLOSE}));
    EXPECT_EQ(Only(log, WM_CLOSE).size(), 2u);
}

TEST_F(CaptionTest, DraggingTheCaptionMovesTheWindow) {
    POINT grab = Centre(win::CaptionRect(w.m_hWnd));
    hb.MoveCursor(grab);
    hb.MouseDown(1);
    hb.MoveCursor(POINT{grab.x + 30, grab.y + 40});
    hb.MouseUp(1);
    Pump();
    CRect r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(130, 140, 530, 440));
    EXPECT_EQ(CRect(hb.WindowRect(w.m_hWnd->backendId)), r);
    POINT origin{0, 0};
    w.ClientToScreen(&origin);
    EXPECT_EQ(origin.x, 131);
    EXPECT_FALSE(Only(log, WM_MOVE).empty());
}

TEST_F(CaptionTest, MoveFromTheMenuFollowsArrowKeysAndEscapeUndoes) {
    hb.Step([&] { hb.Key('M'); });  // choose "&Move"
    hb.Step([&] {
        hb.Key(VK_RIGHT);
        hb.Key(VK_DOWN);
        hb.Key(VK_RETURN);
    });
    hb.Key(VK_SPACE, backend::kAltModifier);
    Pump();
    CRect r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(108, 108));

    hb.Step([&] { hb.Key('M'); });
    hb.Step([&] {
        hb.Key(VK_LEFT);
        hb.Key(VK_ESCAPE);
    });
    hb.Key(VK_SPACE, backend::kAltModifier);
    Pump();
    w.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(108, 108));
}

}  // namespace

// At scale 2 the menu is the scale-1 menu (border, separator, the highlight
// of the first entry) enlarged, with its entries' texts sharp.
TEST(SystemMenu, AtScaleTwoIsTheScaleOneMenuWithSharpText) {
    auto shotAt = [](int scale) {
        backend::HeadlessBackend screen(1920 * scale, 1080 * scale, scale);
        Probe w{"w", nullptr};
        EXPECT_TRUE(w.Create(kTopStyle, RECT{100, 100, 500, 400}));
        CMenu* menu = w.GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUT, "quillPath1_v1 \xEC\xA0\x95\xEB\xB3\xB4(&A)...");
        w.SetFocus();
        AfxPumpUntilIdle();
        Shot shot;
        screen.Step([&] { screen.Key(VK_DOWN); });
        screen.Step([&] {
            CWnd* popup = CWnd::FromHandle(win::KeyboardGrab());
            ASSERT_NE(popup, nullptr);
            shot = TakeShot(screen, *popup);
            // The entries' texts: Move, Close (24 each), a separator of 9,
            // the about entry, inside the 1-pixel border.
            CRect client;
            popup->GetClientRect(&client);
            for (int top : {0, 24, 57}) shot.textAreas.push_back(RECT{1 + 4, 1 + top + 2, 1 + client.right - 4, 1 + top + 22});
            screen.Key(VK_ESCAPE);
        });
        screen.Key(VK_SPACE, backend::kAltModifier);
        AfxPumpUntilIdle();
        w.DestroyWindow();
        AfxPumpUntilIdle();
        return shot;
    };
    win::ResetQuit();
    const Shot one = shotAt(1);
    const Shot two = shotAt(2);
    ASSERT_GT(one.width, 0);
    EXPECT_TRUE(SameGeometry(one, two));
    EXPECT_TRUE(SharpText(one, two));
    win::ResetQuit();
}
