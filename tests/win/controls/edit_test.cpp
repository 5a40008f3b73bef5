// The single-line edit: typing, caret keys, selection by keys and mouse,
// deletion, the clipboard, scrolling, new texts, notifications.
#include <functional>

#include "win/dialog_test_util.h"

namespace {

using Action = std::function<void(backend::HeadlessBackend&)>;

Action Press(UINT vk) {
    return [vk](backend::HeadlessBackend& hb) { hb.Key(vk); };
}
Action With(UINT modifierKey, UINT modifierFlag, UINT vk) {
    return [=](backend::HeadlessBackend& hb) {
        hb.KeyDown(modifierKey, modifierFlag);
        hb.Key(vk, modifierFlag);
        hb.KeyUp(modifierKey);
    };
}
Action Shift(UINT vk) { return With(VK_SHIFT, MK_SHIFT, vk); }
Action Ctrl(UINT vk) { return With(VK_CONTROL, MK_CONTROL, vk); }
Action Type(std::string text) {
    return [text](backend::HeadlessBackend& hb) { hb.Type(text); };
}

class EditTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                                CRect(10, 10, 210, 30), &host, 100));
        edit.SetFont(&font, FALSE);
        edit.SetFocus();
        Pump();
    }
    void Run(const std::vector<Action>& actions) {
        for (const Action& a : actions) a(hb);
        Pump();
    }
    std::string Text() const { return edit.GetWindowText().str(); }
    // Width of a text in the edit's font.
    int Width(const std::string& s) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&font);
        SIZE size{};
        dc.GetTextExtentPoint32(s.data(), static_cast<int>(s.size()), &size);
        return size.cx;
    }

    CEdit edit;
};

struct KeyCase {
    const char* name;
    const char* initial;  // set as the window text: caret at the start
    std::vector<Action> actions;
    const char* text;
    int selStart, selEnd;
};

class EditKeysTest : public EditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditKeysTest, EditsTextAndSelection) {
    const KeyCase& c = GetParam();
    edit.SetWindowText(c.initial);
    Run(c.actions);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{c.selStart, c.selEnd}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        KeyCase{"Typing", "", {Type("abc")}, "abc", 3, 3},
        KeyCase{"HomeThenType", "abc", {Press(VK_END), Press(VK_HOME), Type("x")}, "xabc", 1, 1},
        KeyCase{"BackspaceInTheMiddle", "abcd", {Press(VK_END), Press(VK_LEFT), Press(VK_LEFT), Press(VK_BACK)},
                "acd", 1, 1},
        KeyCase{"BackspaceAtTheStart", "ab", {Press(VK_BACK)}, "ab", 0, 0},
        KeyCase{"DeleteAtTheStart", "abcd", {Press(VK_DELETE)}, "bcd", 0, 0},
        KeyCase{"DeleteAtTheEnd", "ab", {Press(VK_END), Press(VK_DELETE)}, "ab", 2, 2},
        KeyCase{"ShiftLeftThenTypeReplaces", "abcd", {Press(VK_END), Shift(VK_LEFT), Shift(VK_LEFT), Type("X")},
                "abX", 3, 3},
        KeyCase{"ShiftEnd", "abcd", {Shift(VK_END)}, "abcd", 0, 4},
        KeyCase{"ShiftHomeFromTheEnd", "abcd", {Press(VK_END), Shift(VK_HOME)}, "abcd", 0, 4},
        KeyCase{"DeleteRemovesTheSelection", "abcd", {Shift(VK_END), Press(VK_DELETE)}, "", 0, 0},
        KeyCase{"BackspaceRemovesTheSelection", "abcd",
                {Press(VK_RIGHT), Shift(VK_RIGHT), Shift(VK_RIGHT), Press(VK_BACK)}, "ad", 1, 1},
        KeyCase{"CtrlASelectsAll", "abc", {Ctrl('A')}, "abc", 0, 3},
        KeyCase{"TypingReplacesAll", "abc", {Ctrl('A'), Type("z")}, "z", 1, 1},
        KeyCase{"LeftCollapsesToTheStart", "abcd", {Ctrl('A'), Press(VK_LEFT)}, "abcd", 0, 0},
        KeyCase{"RightCollapsesToTheEnd", "abcd", {Press(VK_RIGHT), Shift(VK_RIGHT), Press(VK_RIGHT)}, "abcd", 2,
                2},
        KeyCase{"HangulIsOneCharacterEach", "", {Type("한글"), Press(VK_BACK)}, "한", 3, 3},
        KeyCase{"CaretSkipsWholeCharacters", "한글", {Press(VK_END), Press(VK_LEFT)}, "한글", 3, 3},
        KeyCase{"DeleteTakesAWholeCharacter", "한글", {Press(VK_DELETE)}, "글", 0, 0},
        KeyCase{"ControlCharactersAreDropped", "", {Type("a\tb\r\x7f")}, "ab", 2, 2},
        KeyCase{"CtrlLeftByWord", "one two three", {Press(VK_END), Ctrl(VK_LEFT), Ctrl(VK_LEFT)}, "one two three",
                4, 4},
        KeyCase{"CtrlRightByWord", "one two three", {Ctrl(VK_RIGHT)}, "one two three", 4, 4},
        KeyCase{"LettersWithCtrlDoNotType", "ab", {Ctrl('B')}, "ab", 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(EditTest, ClipboardRoundTrip) {
    edit.SetWindowText("hello");
    Run({Ctrl('A'), Ctrl('C')});
    EXPECT_EQ(hb.GetClipboardText(), "hello");
    EXPECT_EQ(Text(), "hello");

    Run({Press(VK_END), Ctrl('V')});
    EXPECT_EQ(Text(), "hellohello");
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{10, 10}));

    Run({Ctrl('A'), Ctrl('X')});
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(hb.GetClipboardText(), "hellohello");

    // A single-line edit takes the first line of what is pasted.
    hb.SetClipboardText("one\r\ntwo");
    Run({Ctrl('V')});
    EXPECT_EQ(Text(), "one");

    // The older keys: Ctrl+Insert copies, Shift+Delete cuts, Shift+Insert pastes.
    Run({Shift(VK_HOME), With(VK_CONTROL, MK_CONTROL, VK_INSERT)});
    EXPECT_EQ(hb.GetClipboardText(), "one");
    Run({Shift(VK_DELETE)});
    EXPECT_EQ(Text(), "");
    Run({Shift(VK_INSERT), Shift(VK_INSERT)});
    EXPECT_EQ(Text(), "oneone");

    // Copying nothing leaves the clipboard alone.
    Run({Ctrl('C')});
    EXPECT_EQ(hb.GetClipboardText(), "one");
}

// The caret stays inside the visible part of the text whatever it does.
TEST_F(EditTest, ScrollsToKeepTheCaretVisible) {
    CRect client;
    edit.GetClientRect(&client);
    std::string text;
    for (int i = 0; i < 4; ++i) text += "0123456789 the quick brown fox jumps over the lazy dog ";
    ASSERT_GT(Width(text), client.Width() * 2);
    auto caretX = [&] {
        int caret = SelectionOf(&edit).second;
        return 2 + Width(text.substr(0, caret)) - edit.ScrollOffset();
    };

    Run({Type(text)});
    EXPECT_GT(edit.ScrollOffset(), 0);
    EXPECT_GE(caretX(), 2);
    EXPECT_LT(caretX(), client.Width() - 2);

    Run({Press(VK_HOME)});
    EXPECT_EQ(edit.ScrollOffset(), 0);

    Run({Press(VK_END), Press(VK_LEFT), Press(VK_LEFT), Press(VK_LEFT)});
    EXPECT_GE(caretX(), 2);
    EXPECT_LT(caretX(), client.Width() - 2);

    Run({Ctrl('A'), Press(VK_DELETE)});
    EXPECT_EQ(edit.ScrollOffset(), 0);
}

TEST_F(EditTest, MouseSelects) {
    edit.SetWindowText("abcdefgh");
    CRect client;
    edit.GetClientRect(&client);
    // A click lands on the nearest boundary between characters.
    hb.Click(ClientPoint(edit, 2 + Width("abcd"), client.Height() / 2));
    Pump();
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{4, 4}));

    // A drag from the left edge to past the end selects everything, with the
    // mouse captured until it is released.
    hb.MoveCursor(ClientPoint(edit, 0, client.Height() / 2));
    hb.MouseDown(1);
    hb.MoveCursor(ClientPoint(edit, client.Width() + 40, client.Height() / 2));
    Pump();
    EXPECT_TRUE(hb.MouseCaptured());
    hb.MouseUp(1);
    Pump();
    EXPECT_FALSE(hb.MouseCaptured());
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{0, 8}));

    // Shift+click extends from the anchor.
    hb.Click(ClientPoint(edit, 2 + Width("ab"), client.Height() / 2));
    hb.KeyDown(VK_SHIFT, MK_SHIFT);
    hb.MoveCursor(ClientPoint(edit, 2 + Width("abcde"), client.Height() / 2));
    hb.MouseDown(1);
    hb.MouseUp(1);
    hb.KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{2, 5}));
}

TEST_F(EditTest, ClickGivesItTheFocusAndItShowsTheIBeam) {
    CButton other;
    ASSERT_TRUE(other.Create("x", WS_CHILD | WS_VISIBLE, CRect(300, 10, 380, 40), &host, 200));
    other.SetFocus();
    Pump();
    hb.Click(CenterOf(&edit));
    Pump();
    EXPECT_EQ(CWnd::GetFocus(), &edit);
    EXPECT_EQ(hb.Cursor(), backend::CursorShape::IBeam);
    hb.MoveCursor(CenterOf(&other));
    Pump();
    EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
}

TEST_F(EditTest, NewTextPutsTheCaretAtTheStart) {
    Run({Type("abc")});
    edit.SetWindowText("xy");
    Pump();
    EXPECT_EQ(Text(), "xy");
    EXPECT_EQ(SelectionOf(&edit), (std::pair<int, int>{0, 0}));
    Run({Type("1")});
    EXPECT_EQ(Text(), "1xy");
}

TEST_F(EditTest, ChangesAreReportedToTheParent) {
    Run({Type("ab"), Press(VK_BACK), Press(VK_LEFT)});
    EXPECT_EQ(host.CountCommands(EN_CHANGE), 3);  // two characters and a deletion; moves are no change
    EXPECT_EQ(LOWORD(host.m_commands.front().first), 100);
    EXPECT_EQ(host.m_commands.front().second, reinterpret_cast<LPARAM>(edit.m_hWnd));
}

TEST_F(EditTest, SelectionShowsOnlyWithTheFocus) {
    edit.SetWindowText("abcdef");
    Run({Ctrl('A')});
    // Count highlight pixels across the text's middle row, with and without focus.
    auto highlighted = [&] {
        CRect client;
        edit.GetClientRect(&client);
        int n = 0;
        for (int x = 0; x < client.Width(); ++x) {
            POINT p = ClientPoint(edit, x, client.Height() / 2);
            if (hb.ScreenPixel(p.x, p.y) == GetSysColor(COLOR_HIGHLIGHT)) ++n;
        }
        return n;
    };
    EXPECT_GT(highlighted(), 0);
    host.SetFocus();
    Pump();
    EXPECT_EQ(highlighted(), 0);
}

}  // namespace
