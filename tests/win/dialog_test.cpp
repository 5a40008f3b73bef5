// How a dialog ends and moves its focus: Enter, Escape, the close box, Alt+F4,
// OK with a refused edit, Tab order, the default button, a quit request.
#include <cstring>

#include "locale_env.h"
#include "win/dialog_test_util.h"

namespace {

using DialogKeysTest = HeadlessTest;

TEST_F(DialogKeysTest, StartsWithTheFieldsShownAndTheFocusOnTheFirstTabStop) {
    ExchangeDlg dlg;
    dlg.m_dCursorY = -0.25;
    hb.Step([&] {
        EXPECT_EQ(dlg.GetDlgItemText(1001), "50");
        EXPECT_EQ(dlg.GetDlgItemText(1004), "0");
        EXPECT_EQ(dlg.GetDlgItemText(1005), "-0.25");
        EXPECT_EQ(dlg.GetDlgItemText(1011), "");
        EXPECT_EQ(FocusId(), IDOK);
        EXPECT_EQ(ActiveTopLevel(), &dlg);
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

TEST_F(DialogKeysTest, EnterInAnEditEndsWithOkThroughTheDefaultButton) {
    ExchangeDlg dlg;
    hb.Step([&] {
        hb.Click(CenterOf(dlg.GetDlgItem(1001)));
        hb.Key(VK_END);
        hb.Type("0");
        hb.Key(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(win::QuitRequested());  // ended by itself, not by the script running out
    EXPECT_EQ(dlg.m_nPlotPeriod, 500u);
    EXPECT_FALSE(IsWindow(dlg.m_hWnd));
}

// Cancel never reads the edits: a text that OK would refuse passes unseen.
struct CancelWay {
    const char* name;
    void (*act)(backend::HeadlessBackend& hb, CDialog& dlg);
};

class DialogCancelTest : public HeadlessTest, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(DialogCancelTest, EndsWithCancelWithoutReadingTheEdits) {
    ExchangeDlg dlg;
    hb.Step([&] {
        dlg.SetDlgItemText(1001, "abc");
        dlg.SetDlgItemText(1004, "7");
        GetParam().act(hb, dlg);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(win::QuitRequested());
    EXPECT_EQ(dlg.m_nPlotPeriod, 50u);
    EXPECT_EQ(dlg.m_dCursorX, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogCancelTest,
    ::testing::Values(
        CancelWay{"Escape", [](backend::HeadlessBackend& hb, CDialog&) { hb.Key(VK_ESCAPE); }},
        CancelWay{"EscapeInAnEdit",
                  [](backend::HeadlessBackend& hb, CDialog& dlg) {
                      hb.Click(CenterOf(dlg.GetDlgItem(1004)));
                      hb.Key(VK_ESCAPE);
                  }},
        CancelWay{"CloseBox",
                  [](backend::HeadlessBackend& hb, CDialog& dlg) { hb.Click(CloseBoxCentre(&dlg)); }},
        CancelWay{"WindowManagerClose",
                  [](backend::HeadlessBackend& hb, CDialog& dlg) { hb.RequestClose(dlg.m_hWnd->backendId); }},
        CancelWay{"AltF4",
                  [](backend::HeadlessBackend& hb, CDialog&) { hb.Key(VK_F4, backend::kAltModifier); }}),
    [](const ::testing::TestParamInfo<CancelWay>& info) { return std::string(info.param.name); });

// OK with a refused edit: the message, the focus on that edit with its text
// selected, the dialog still open; edits before it have been read.
struct Refusal {
    const char* name;
    const char* locale;
    int badEdit;
    const char* badText;
    const char* message;
};

class DialogRefusalTest : public HeadlessTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DialogRefusalTest, ShowsTheMessageFocusesTheEditAndStays) {
    const LocaleEnv locale(GetParam().locale);
    const Refusal& r = GetParam();
    ExchangeDlg dlg;
    MessageBoxSeen seen;
    bool ownerDisabled = false;
    hb.Step([&] {
        dlg.SetDlgItemText(1001, "75");
        dlg.SetDlgItemText(r.badEdit, r.badText);
        hb.Click(CenterOf(dlg.GetDlgItem(IDOK)));
    });
    hb.Step([&] {  // inside the message box's loop
        CWnd* box = ActiveTopLevel();
        ASSERT_NE(box, &dlg);
        seen = SeeMessageBox(box);
        ownerDisabled = !dlg.IsWindowEnabled();
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        EXPECT_TRUE(IsWindow(dlg.m_hWnd));
        EXPECT_TRUE(dlg.IsWindowEnabled());
        EXPECT_EQ(FocusId(), r.badEdit);
        auto sel = SelectionOf(dlg.GetDlgItem(r.badEdit));
        EXPECT_EQ(sel.first, 0);
        EXPECT_EQ(sel.second, static_cast<int>(std::strlen(r.badText)));
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(win::QuitRequested());
    EXPECT_EQ(seen.caption, "quillPath1_v1");
    EXPECT_EQ(seen.text, r.message);
    EXPECT_TRUE(ownerDisabled);
    // Fields before the refused edit were read, the refused one kept its value.
    EXPECT_EQ(dlg.m_nPlotPeriod, r.badEdit == 1001 ? 50u : 75u);
    EXPECT_EQ(dlg.m_dCursorX, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, DialogRefusalTest,
    ::testing::Values(Refusal{"Period", "ko_KR.UTF-8", 1001, "abc", "양의 정수를 입력하십시오."},
                      Refusal{"EmptyPeriod", "ko_KR.UTF-8", 1001, "", "양의 정수를 입력하십시오."},
                      Refusal{"CursorX", "ko_KR.UTF-8", 1004, "x1", "숫자를 입력하십시오."},
                      Refusal{"PeriodEnglish", "en_US.UTF-8", 1001, "abc", "Enter a positive whole number."},
                      Refusal{"CursorXEnglish", "en_US.UTF-8", 1004, "x1", "Enter a number."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(DialogKeysTest, TabVisitsTheTabStopsInTemplateOrder) {
    ExchangeDlg dlg;
    std::vector<int> forward;
    for (int i = 0; i < 11; ++i)
        hb.Step([&] {
            forward.push_back(FocusId());
            hb.Key(VK_TAB);
        });
    // Now on the period edit; backwards it wraps from the first tab stop to the last.
    std::vector<int> backward;
    std::pair<int, int> periodSelection{-1, -1};
    for (int i = 0; i < 2; ++i)
        hb.Step([&] {
            hb.KeyDown(VK_SHIFT, MK_SHIFT);
            hb.Key(VK_TAB, MK_SHIFT);
            hb.KeyUp(VK_SHIFT);
            AfxPumpUntilIdle();
            backward.push_back(FocusId());
        });
    hb.Step([&] {
        hb.Key(VK_TAB);
        hb.Key(VK_TAB);  // to the period edit, which selects all on the way in
    });
    hb.Step([&] {
        periodSelection = SelectionOf(dlg.GetDlgItem(1001));
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
    EXPECT_EQ(forward, (std::vector<int>{1, 1001, 1002, 1004, 1005, 1006, 1007, 1008, 1009, 1011, 1}));
    EXPECT_EQ(backward, (std::vector<int>{1, 1011}));
    EXPECT_EQ(periodSelection, (std::pair<int, int>{0, 2}));  // "50"
}

TEST_F(DialogKeysTest, EnterOnAFocusedPushButtonPressesThatButton) {
    ExchangeDlg dlg;
    CButton* close = nullptr;
    hb.Step([&] {
        close = dynamic_cast<CButton*>(dlg.GetDlgItem(IDOK));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->ShowsDefault());
        dlg.GotoDlgCtrl(dlg.GetDlgItem(1006));
    });
    hb.Step([&] {
        auto* goOrigin = dynamic_cast<CButton*>(dlg.GetDlgItem(1006));
        // The focused button takes the default look from "Close".
        EXPECT_TRUE(goOrigin->ShowsDefault());
        EXPECT_FALSE(close->ShowsDefault());
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        EXPECT_EQ(dlg.m_nGoOriginClicks, 1);
        EXPECT_TRUE(IsWindow(dlg.m_hWnd));
        dlg.GotoDlgCtrl(dlg.GetDlgItem(1004));
    });
    hb.Step([&] {
        EXPECT_TRUE(close->ShowsDefault());  // back once the focus leaves the buttons
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogKeysTest, QuitRequestEndsTheDialogAsCancel) {
    ExchangeDlg dlg;
    hb.Step([&] {
        dlg.SetDlgItemText(1001, "99");
        hb.RequestQuit();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nPlotPeriod, 50u);
    EXPECT_FALSE(IsWindow(dlg.m_hWnd));
}

TEST_F(DialogKeysTest, DialogWithoutTemplateFailsAtOnce) {
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
