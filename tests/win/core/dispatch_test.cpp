// The dispatch path: message maps (derived before base, commands by id and
// code, OnCommand first), default handling and Default(), sent versus posted
// messages, PreTranslateMessage, focus and text input, exceptions raised by
// handlers.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "win/window_test_util.h"

namespace {

constexpr UINT WM_BOTH = WM_USER + 1;      // mapped in base and derived
constexpr UINT WM_BASEONLY = WM_USER + 2;  // mapped in base only

class BaseWnd : public CWnd {
public:
    std::vector<std::string> calls;

protected:
    LRESULT OnBoth(WPARAM, LPARAM) {
        calls.push_back("base both");
        return 1;
    }
    LRESULT OnBaseOnly(WPARAM wp, LPARAM) {
        calls.push_back("base only");
        return static_cast<LRESULT>(wp) * 2;
    }
    void OnTen() { calls.push_back("command 10"); }
    void OnElevenClicked() { calls.push_back("clicked 11"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_MESSAGE(WM_BOTH, OnBoth)
    ON_MESSAGE(WM_BASEONLY, OnBaseOnly)
    ON_COMMAND(10, OnTen)
    ON_BN_CLICKED(11, OnElevenClicked)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    bool swallowCommand12 = false;
    bool callDefaultOnSetText = true;

protected:
    LRESULT OnBoth(WPARAM, LPARAM) {
        calls.push_back("derived both");
        return 2;
    }
    // Sees the text first; the default handling stores it only when asked.
    LRESULT OnSetText(WPARAM, LPARAM lp) {
        calls.push_back(std::string("settext ") + reinterpret_cast<const char*>(lp));
        return callDefaultOnSetText ? Default() : TRUE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == 12 && swallowCommand12) {
            calls.push_back("OnCommand 12");
            return TRUE;
        }
        return BaseWnd::OnCommand(wp, lp);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
    ON_MESSAGE(WM_BOTH, OnBoth)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

class DispatchTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", kTopStyle, 10, 10, 300, 200, nullptr, 0));
        Pump();
    }
    DerivedWnd wnd;
};

TEST_F(DispatchTest, DerivedEntriesComeBeforeTheBaseAndTheBaseIsStillSearched) {
    EXPECT_EQ(wnd.SendMessage(WM_BOTH), 2);
    EXPECT_EQ(wnd.SendMessage(WM_BASEONLY, 21), 42);
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived both", "base only"}));
}

TEST_F(DispatchTest, CommandsMatchIdAndNotificationCode) {
    struct Case {
        WPARAM wParam;
        const char* expected;  // null: not handled
    } cases[] = {
        {MAKEWPARAM(10, 0), "command 10"},
        {MAKEWPARAM(10, 5), nullptr},        // another code: not the ON_COMMAND entry
        {MAKEWPARAM(11, BN_CLICKED), "clicked 11"},
        {MAKEWPARAM(11, BN_DOUBLECLICKED), nullptr},
        {MAKEWPARAM(13, 0), nullptr},        // no entry for this id
    };
    for (const Case& c : cases) {
        wnd.calls.clear();
        wnd.SendMessage(WM_COMMAND, c.wParam, 0);
        if (c.expected)
            EXPECT_EQ(wnd.calls, std::vector<std::string>{c.expected}) << "wParam " << c.wParam;
        else
            EXPECT_TRUE(wnd.calls.empty()) << "wParam " << c.wParam;
    }
}

TEST_F(DispatchTest, OnCommandRunsBeforeTheMap) {
    wnd.swallowCommand12 = true;
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(12, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(10, 0), 0);
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"OnCommand 12", "command 10"}));
}

TEST_F(DispatchTest, DefaultRunsTheDefaultHandlingOfTheCurrentMessage) {
    wnd.SetWindowText("kept");
    EXPECT_EQ(wnd.GetWindowText(), "kept");
    wnd.callDefaultOnSetText = false;
    wnd.SetWindowText("dropped");
    EXPECT_EQ(wnd.GetWindowText(), "kept");
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"settext kept", "settext dropped"}));
    // The caption and the backend window follow the stored text.
    EXPECT_EQ(hb.Title(wnd.m_hWnd->backendId), "kept");
}

TEST_F(DispatchTest, UnmappedMessagesGetTheDefaultHandling) {
    // WM_CLOSE is not in any map: the default destroys the window.
    HWND h = wnd.m_hWnd;
    wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesInOrderAfterTheCurrentOne) {
    std::vector<Seen> log;
    Probe w("w", &log, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4});
    ASSERT_TRUE(w.Create(kTopStyle, RECT{0, 0, 100, 100}));
    w.m_onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER + 1) {
            w.PostMessage(WM_USER + 2);
            w.SendMessage(WM_USER + 3);
            w.PostMessage(WM_USER + 4);
        }
        return false;
    };
    w.PostMessage(WM_USER + 1);
    EXPECT_TRUE(log.empty()) << "posting does not dispatch";
    Pump();
    std::vector<UINT> order;
    for (auto& s : log) order.push_back(s.message - WM_USER);
    EXPECT_EQ(order, (std::vector<UINT>{1, 3, 2, 4}));
}

TEST_F(WindowTest, PostedMessagesOfADestroyedWindowAreDropped) {
    std::vector<Seen> log;
    Probe w("w", &log, {WM_USER});
    ASSERT_TRUE(w.Create(kTopStyle, RECT{0, 0, 100, 100}));
    EXPECT_TRUE(w.PostMessage(WM_USER));
    w.DestroyWindow();
    Pump();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

// ------------------------------------------------------- keyboard, focus, text

class KeyTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(top.Create(kTopStyle, RECT{0, 0, 400, 300}));
        ASSERT_TRUE(a.Create(kChildStyle, RECT{10, 10, 100, 40}, &top, 1));
        ASSERT_TRUE(b.Create(kChildStyle, RECT{10, 50, 100, 80}, &top, 2));
        Pump();
    }
    std::vector<Seen> log;
    std::set<UINT> keys{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SETFOCUS, WM_KILLFOCUS};
    Probe top{"top", &log, keys}, a{"a", &log, keys}, b{"b", &log, keys};
};

TEST_F(KeyTest, FocusChangeTellsBothWindows) {
    a.SetFocus();
    log.clear();
    EXPECT_EQ(b.SetFocus(), &a);
    EXPECT_EQ(log, (std::vector<Seen>{{"a", WM_KILLFOCUS, reinterpret_cast<WPARAM>(b.m_hWnd), 0},
                                      {"b", WM_SETFOCUS, reinterpret_cast<WPARAM>(a.m_hWnd), 0}}));
    EXPECT_EQ(CWnd::GetFocus(), &b);
}

TEST_F(KeyTest, KeysAndTextGoToTheFocusOneCharPerCodePoint) {
    b.SetFocus();
    log.clear();
    hb.Key('X');
    hb.Type("\xED\x95\x9C" "a\xF0\x9F\x98\x80");  // U+D55C, 'a', U+1F600
    Pump();
    EXPECT_EQ(log, (std::vector<Seen>{{"b", WM_KEYDOWN, 'X', 1},
                                      {"b", WM_KEYUP, 'X', 1},
                                      {"b", WM_CHAR, 0xD55C, 1},
                                      {"b", WM_CHAR, 'a', 1},
                                      {"b", WM_CHAR, 0x1F600, 1}}));
}

TEST_F(KeyTest, TextTypedWithAltHeldIsNotText) {
    b.SetFocus();
    log.clear();
    hb.KeyDown(VK_MENU, backend::kAltModifier);
    hb.Type("x");
    hb.KeyUp(VK_MENU);
    hb.Type("y");
    Pump();
    EXPECT_EQ(Only(log, WM_CHAR), (std::vector<Seen>{{"b", WM_CHAR, 'y', 1}}));
}

TEST_F(KeyTest, PreTranslateRunsFromTheFocusUpAndCanTakeTheKey) {
    std::vector<std::string> order;
    class Filter : public Probe {
    public:
        using Probe::Probe;
        std::vector<std::string>* order = nullptr;
        UINT take = 0;
        BOOL PreTranslateMessage(MSG* m) override {
            if (m->message == WM_KEYDOWN) order->push_back(m_name);
            return m->message == WM_KEYDOWN && m->wParam == take;
        }
    };
    Filter parent("parent", &log, keys), child("child", &log, keys);
    parent.order = child.order = &order;
    parent.take = VK_ESCAPE;
    ASSERT_TRUE(parent.Create(kTopStyle, RECT{500, 0, 700, 200}));
    ASSERT_TRUE(child.Create(kChildStyle, RECT{10, 10, 50, 50}, &parent, 1));
    child.SetFocus();
    Pump();
    log.clear();
    hb.KeyDown(VK_ESCAPE);
    hb.KeyDown(VK_RETURN);
    Pump();
    EXPECT_EQ(order, (std::vector<std::string>{"child", "parent", "child", "parent"}));
    EXPECT_EQ(Only(log, WM_KEYDOWN), (std::vector<Seen>{{"child", WM_KEYDOWN, VK_RETURN, 1}}));
}

TEST_F(KeyTest, InputToADisabledWindowOrTopLevelIsDropped) {
    b.SetFocus();
    b.EnableWindow(FALSE);
    EXPECT_EQ(CWnd::GetFocus(), nullptr) << "a disabled window loses the focus";
    hb.Key('A');  // to the active window, having no focus
    Pump();
    b.EnableWindow(TRUE);
    b.SetFocus();
    top.EnableWindow(FALSE);
    hb.Key('B');
    hb.Type("c");
    hb.Click(OnScreen(b, 5, 5));
    Pump();
    top.EnableWindow(TRUE);
    hb.Key('D');
    Pump();
    EXPECT_EQ(Only(log, WM_KEYDOWN), (std::vector<Seen>{{"top", WM_KEYDOWN, 'A', 1}, {"b", WM_KEYDOWN, 'D', 1}}));
    EXPECT_TRUE(Only(log, WM_CHAR).empty());
}

TEST_F(KeyTest, KeyStateFollowsTheKeysAndModifiers) {
    b.SetFocus();
    bool shiftSeen = false;
    b.m_onMessage = [&](UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_KEYDOWN && wp == VK_TAB) shiftSeen = GetKeyState(VK_SHIFT) < 0;
        return false;
    };
    hb.KeyDown(VK_SHIFT, MK_SHIFT);
    hb.Key(VK_TAB, MK_SHIFT);
    Pump();
    EXPECT_TRUE(shiftSeen);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    hb.KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

// ----------------------------------------------------------------- exceptions

class ThrowingException : public CException {
public:
    CString GetErrorMessage() const override { return CString("disk full on test.txt"); }
};

// The text of any window in the tree.
bool ShowsText(CWnd* w, const char* text) {
    if (!w) return false;
    if (w->GetWindowText() == text) return true;
    for (HWND c : w->m_hWnd->children)
        if (ShowsText(c->wnd, text)) return true;
    return false;
}

// The dispatch hands the error to the installed reporter and opens nothing
// itself; the next message is dispatched.
TEST_F(WindowTest, AnExceptionFromAHandlerGoesToTheReporterAndTheLoopGoesOn) {
    static std::vector<std::pair<HWND, std::string>> reported;
    reported.clear();
    const win::ErrorReporter before =
        win::SetErrorReporter([](HWND where, const CString& text) { reported.emplace_back(where, text.str()); });
    std::vector<Seen> log;
    Probe w("w", &log, {WM_USER, WM_USER + 1});
    ASSERT_TRUE(w.Create(kTopStyle, RECT{100, 100, 500, 400}));
    w.m_onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER) throw ThrowingException();
        if (m == WM_USER + 1) throw std::bad_alloc();
        return false;
    };
    w.PostMessage(WM_USER);
    w.PostMessage(WM_USER + 1);
    w.PostMessage(WM_USER + 2);
    Pump();
    win::SetErrorReporter(before);
    const std::vector<std::pair<HWND, std::string>> expected = {
        {w.m_hWnd, "disk full on test.txt"},
        {w.m_hWnd, CMemoryException().GetErrorMessage().str()},
    };
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(win::TopLevels().size(), 1u) << "no window was opened";
    EXPECT_EQ(CWnd::GetActiveWindow(), &w);
}

// The application's reporter: a box over the window's top-level, while the
// timers keep going under it.
TEST_F(WindowTest, TheApplicationShowsAnErrorFromAHandlerInABox) {
    CWinApp app("test");
    std::vector<Seen> log;
    Probe w("w", &log, {WM_USER, WM_USER + 1, WM_TIMER});
    ASSERT_TRUE(w.Create(kTopStyle, RECT{100, 100, 500, 400}));
    w.m_onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER) throw ThrowingException();
        return false;
    };
    bool boxSeen = false, boxOwned = false;
    int ticksWhileShown = 0;
    hb.Step([&] {
        CWnd* box = CWnd::GetActiveWindow();
        boxSeen = box && box != &w && ShowsText(box, "disk full on test.txt");
        boxOwned = box && box->m_hWnd->owner == w.m_hWnd;
        ticksWhileShown = static_cast<int>(Only(log, WM_TIMER).size());
        hb.Advance(100);  // the timer keeps going under the box
    });
    hb.Step([&] {
        ticksWhileShown = static_cast<int>(Only(log, WM_TIMER).size()) - ticksWhileShown;
        hb.Key(VK_RETURN);
    });
    w.SetTimer(1, 10);
    w.PostMessage(WM_USER);
    w.PostMessage(WM_USER + 1);
    Pump();
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(boxOwned);
    EXPECT_EQ(ticksWhileShown, 10);
    EXPECT_EQ(Only(log, WM_USER + 1).size(), 1u) << "the next message was dispatched";
    EXPECT_FALSE(win::QuitRequested());
    EXPECT_EQ(CWnd::GetActiveWindow(), &w);
}

}  // namespace
