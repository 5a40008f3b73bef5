// Message boxes: answers by key, button and close box; caption, text, owner;
// timers keep going while one is open; a quit answers as Escape.
#include <functional>

#include "win/dialog_test_util.h"
#include "win/scale_shots.h"

namespace {

using BoxAction = std::function<void(backend::HeadlessBackend&, CWnd& box)>;

BoxAction Keys(std::vector<UINT> keys) {
    return [keys](backend::HeadlessBackend& hb, CWnd&) {
        for (UINT k : keys) hb.Key(k);
    };
}
BoxAction ClickButton(int id) {
    return [id](backend::HeadlessBackend& hb, CWnd& box) { hb.Click(CenterOf(box.GetDlgItem(id))); };
}
BoxAction ClickCloseBox() {
    return [](backend::HeadlessBackend& hb, CWnd& box) { hb.Click(CloseBoxCentre(&box)); };
}

struct AnswerCase {
    const char* name;
    UINT type;
    BoxAction action;
    int expected;
};

class MsgBoxAnswerTest : public ControlTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MsgBoxAnswerTest, Answers) {
    const AnswerCase& c = GetParam();
    hb.Step([&] {
        CWnd* box = ActiveTopLevel();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box, &host);
        c.action(hb, *box);
    });
    EXPECT_EQ(MessageBoxOwned(&host, "Continue?", "Question", c.type), c.expected);
    EXPECT_FALSE(win::QuitRequested()) << "the box did not end by itself";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MsgBoxAnswerTest,
    ::testing::Values(
        AnswerCase{"YesNoY", MB_YESNO, Keys({'Y'}), IDYES},
        AnswerCase{"YesNoN", MB_YESNO, Keys({'N'}), IDNO},
        AnswerCase{"YesNoEnter", MB_YESNO, Keys({VK_RETURN}), IDYES},
        AnswerCase{"YesNoEnterSecondDefault", MB_YESNO | MB_DEFBUTTON2, Keys({VK_RETURN}), IDNO},
        AnswerCase{"YesNoEscape", MB_YESNO, Keys({VK_ESCAPE}), IDNO},
        AnswerCase{"YesNoCloseBox", MB_YESNO | MB_ICONQUESTION, ClickCloseBox(), IDNO},
        AnswerCase{"YesNoTabThenEnter", MB_YESNO, Keys({VK_TAB, VK_RETURN}), IDNO},
        AnswerCase{"YesNoRightThenSpace", MB_YESNO, Keys({VK_RIGHT, VK_SPACE}), IDNO},
        AnswerCase{"YesNoClickYes", MB_YESNO, ClickButton(IDYES), IDYES},
        AnswerCase{"OkCancelEnter", MB_OKCANCEL, Keys({VK_RETURN}), IDOK},
        AnswerCase{"OkCancelEscape", MB_OKCANCEL, Keys({VK_ESCAPE}), IDCANCEL},
        AnswerCase{"OkCancelCloseBox", MB_OKCANCEL, ClickCloseBox(), IDCANCEL},
        AnswerCase{"OkCancelClickCancel", MB_OKCANCEL, ClickButton(IDCANCEL), IDCANCEL},
        AnswerCase{"OkIgnoresLetters", MB_OK, Keys({'N', 'Y', VK_RETURN}), IDOK},
        AnswerCase{"OkEscape", MB_OK | MB_ICONSTOP, Keys({VK_ESCAPE}), IDOK},
        AnswerCase{"OkAltF4", MB_OK,
                   [](backend::HeadlessBackend& hb, CWnd&) { hb.Key(VK_F4, backend::kAltModifier); }, IDOK}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

using MsgBoxTest = ControlTest;

TEST_F(MsgBoxTest, IsOwnedCentredAndGivesTheOwnerBack) {
    MessageBoxSeen seen;
    bool ownerDisabled = false;
    CWnd* owner = nullptr;
    int centreDx = 99, centreDy = 99;
    hb.Step([&] {
        CWnd* box = ActiveTopLevel();
        seen = SeeMessageBox(box);
        ownerDisabled = !host.IsWindowEnabled();
        owner = box->GetOwner();
        CRect b, h;
        box->GetWindowRect(&b);
        host.GetWindowRect(&h);
        centreDx = (b.left + b.right) - (h.left + h.right);
        centreDy = (b.top + b.bottom) - (h.top + h.bottom);
        hb.Key(VK_RETURN);
    });
    EXPECT_EQ(host.MessageBox("Please specify the target file name.", "Target file name missing"), IDOK);
    EXPECT_EQ(seen.caption, "Target file name missing");
    EXPECT_EQ(seen.text, "Please specify the target file name.");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(owner, &host);
    EXPECT_LE(std::abs(centreDx), 1);
    EXPECT_LE(std::abs(centreDy), 1);
    EXPECT_TRUE(host.IsWindowEnabled());
    EXPECT_EQ(ActiveTopLevel(), &host);
    EXPECT_EQ(win::TopLevels().size(), 1u);
}

TEST_F(MsgBoxTest, WithoutCaptionShowsTheProgramName) {
    MessageBoxSeen seen;
    CWnd* owner = nullptr;
    hb.Step([&] {
        seen = SeeMessageBox(ActiveTopLevel());
        owner = ActiveTopLevel()->GetOwner();
        hb.Key(VK_RETURN);
    });
    AfxMessageBox("숫자를 입력하십시오.", MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(seen.caption, "quillPath1_v1");
    EXPECT_EQ(seen.text, "숫자를 입력하십시오.");
    EXPECT_EQ(owner, &host);  // the active window
}

TEST_F(MsgBoxTest, TimersKeepTickingWhileItIsOpen) {
    host.SetTimer(1, 50);
    int ticksWhileOpen = 0;
    hb.Step([&] { hb.Advance(1000); });
    hb.Step([&] {
        ticksWhileOpen = host.m_nTicks;
        hb.Key(VK_RETURN);
    });
    MessageBoxOwned(&host, "tick", nullptr, MB_OK);
    EXPECT_GE(ticksWhileOpen, 19);
    EXPECT_LE(ticksWhileOpen, 21);
}

TEST_F(MsgBoxTest, QuitAnswersAsEscape) {
    hb.Step([&] { hb.RequestQuit(); });
    EXPECT_EQ(MessageBoxOwned(&host, "?", nullptr, MB_YESNO), IDNO);
    EXPECT_TRUE(host.IsWindowEnabled());
    EXPECT_EQ(win::TopLevels().size(), 1u);
}

TEST_F(MsgBoxTest, LongTextWrapsToALimitedWidth) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "recording ";
    CRect box, message;
    hb.Step([&] {
        CWnd* b = ActiveTopLevel();
        b->GetWindowRect(&box);
        message = RectInParent(b->GetDlgItem(IDC_STATIC));
        hb.Key(VK_RETURN);
    });
    MessageBoxOwned(&host, text.c_str(), nullptr, MB_OK);
    EXPECT_LT(box.Width(), 700);
    EXPECT_GT(message.Height(), 40);  // several lines
}

// Each icon is drawn in its colour.
struct IconCase {
    UINT type;
    COLORREF color;
};

class MsgBoxIconTest : public ControlTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MsgBoxIconTest, DrawsTheIconInItsColour) {
    int found = 0;
    hb.Step([&] {
        CRect w;
        ActiveTopLevel()->GetWindowRect(&w);
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x)
                if (hb.ScreenPixel(x, y) == GetParam().color) ++found;
        hb.Key(VK_RETURN);
    });
    MessageBoxOwned(&host, "icon", nullptr, MB_OK | GetParam().type);
    EXPECT_GT(found, 100);
}

INSTANTIATE_TEST_SUITE_P(Icons, MsgBoxIconTest,
                         ::testing::Values(IconCase{MB_ICONSTOP, RGB(232, 17, 35)},
                                           IconCase{MB_ICONINFORMATION, RGB(0, 103, 192)},
                                           IconCase{MB_ICONQUESTION, RGB(0, 103, 192)},
                                           IconCase{MB_ICONEXCLAMATION, RGB(255, 185, 0)}));

TEST_F(MsgBoxTest, NoIconWithoutAnIconStyle) {
    int red = 0, blue = 0;
    hb.Step([&] {
        CRect w;
        ActiveTopLevel()->GetWindowRect(&w);
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) {
                COLORREF c = hb.ScreenPixel(x, y);
                red += c == RGB(232, 17, 35);
                blue += c == RGB(0, 103, 192);
            }
        hb.Key(VK_RETURN);
    });
    MessageBoxOwned(&host, "plain", nullptr, MB_OK);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(blue, 0);
}

// A message box for a window that is disabled under a dialog of its own (a
// timer of the main dialog failing while the about box is open) leaves that
// dialog active and the owner disabled.
using MsgBoxOwnerTest = HeadlessTest;

TEST_F(MsgBoxOwnerTest, MessageBoxOverABusyOwnerGivesTheActivationBack) {
    CDialog main(102);
    CDialog about(100, &main);
    CWnd* activeAfter = nullptr;
    bool mainEnabledAfter = true;
    hb.Step([&] {
        about.DoModal();
        hb.Key(VK_ESCAPE);  // ends the main dialog
    });
    hb.Step([&] {
        hb.Step([&] { hb.Key(VK_RETURN); });  // answers the message box
        MessageBoxOwned(&main, "Disk full", nullptr, MB_OK | MB_ICONSTOP);
        activeAfter = ActiveTopLevel();
        mainEnabledAfter = main.IsWindowEnabled() != FALSE;
        hb.Key(VK_ESCAPE);  // ends the about box
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_FALSE(win::QuitRequested());
    EXPECT_EQ(activeAfter, &about);
    EXPECT_FALSE(mainEnabledAfter);
}

}  // namespace

// At scale 2 the box is the scale-1 box with every frame, edge and
// background enlarged; its text and its icon are drawn at the device's
// resolution.
TEST_F(MsgBoxTest, AtScaleTwoIsTheScaleOneBoxWithSharpTextAndIcon) {
    auto shotAt = [](int scale) {
        backend::HeadlessBackend screen(1920 * scale, 1080 * scale, scale);
        Shot shot;
        screen.Step([&] {
            CWnd* box = ActiveTopLevel();
            ASSERT_NE(box, nullptr);
            shot = TakeShot(screen, *box);
            // The icon, 32 pixels at the top left of the client area.
            RECT icon = win::ClientInSurface(box->m_hWnd);
            icon = RECT{icon.left + 20, icon.top + 20, icon.left + 52, icon.top + 52};
            shot.textAreas.push_back(icon);
            screen.Key(VK_ESCAPE);
        });
        EXPECT_EQ(MessageBoxOwned(nullptr, "Overwrite trial3.txt? 덮어쓸까요?", "Save", MB_OKCANCEL | MB_ICONQUESTION),
                  IDCANCEL);
        return shot;
    };
    const Shot one = shotAt(1);
    const Shot two = shotAt(2);
    EXPECT_TRUE(SameGeometry(one, two));
    EXPECT_TRUE(SharpText(one, two));
}
