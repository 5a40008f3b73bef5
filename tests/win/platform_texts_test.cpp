// The platform's own texts in the window system, under an English and a
// Korean locale: message-box buttons, the system menu's entries, the save
// dialog and its questions, refused input.
#include "platform/win/file_dialog.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "locale_env.h"
#include "win/dialog_test_util.h"

namespace {

constexpr const char* kKo = "ko_KR.UTF-8";
constexpr const char* kEn = "en_US.UTF-8";

struct ButtonsCase {
    const char* locale;
    UINT type;
    std::vector<std::pair<int, std::string>> buttons;  // id, text
};

class MessageBoxTextTest : public ControlTest, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(MessageBoxTextTest, ButtonsSpeakTheLocalesLanguage) {
    const ButtonsCase& c = GetParam();
    LocaleEnv env(c.locale);
    std::vector<std::pair<int, std::string>> seen;
    hb.Step([&] {
        CWnd* box = ActiveTopLevel();
        ASSERT_NE(box, &host);
        for (const auto& [id, text] : c.buttons)
            if (CWnd* b = box->GetDlgItem(id)) seen.emplace_back(id, b->GetWindowText().str());
        hb.Key(VK_ESCAPE);
    });
    host.MessageBox("text", "caption", c.type);
    EXPECT_EQ(seen, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, MessageBoxTextTest,
    ::testing::Values(ButtonsCase{kKo, MB_OK, {{IDOK, "확인"}}}, ButtonsCase{kEn, MB_OK, {{IDOK, "OK"}}},
                      ButtonsCase{kKo, MB_OKCANCEL, {{IDOK, "확인"}, {IDCANCEL, "취소"}}},
                      ButtonsCase{kEn, MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
                      ButtonsCase{kKo, MB_YESNO, {{IDYES, "예(&Y)"}, {IDNO, "아니요(&N)"}}},
                      ButtonsCase{kEn, MB_YESNO, {{IDYES, "&Yes"}, {IDNO, "&No"}}}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, std::string(info.param.locale).find_first_of("._")) + "_" + std::to_string(info.index); });

struct MenuCase {
    const char* locale;
    const char* move;
    const char* close;
};

class SystemMenuTextTest : public ControlTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SystemMenuTextTest, OwnEntriesSpeakTheLocalesLanguage) {
    LocaleEnv env(GetParam().locale);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 100, nullptr, 0));
    CMenu* menu = w.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuString(0), GetParam().move);
    EXPECT_EQ(menu->GetMenuString(1), GetParam().close);
    w.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Locales, SystemMenuTextTest,
                         ::testing::Values(MenuCase{kKo, "이동(&M)", "닫기(&C)"}, MenuCase{kEn, "&Move", "&Close"},
                                           MenuCase{"C.UTF-8", "&Move", "&Close"}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, std::string(info.param.locale).find_first_of("._")) + "_" + std::to_string(info.index); });

struct SaveDialogCase {
    const char* locale;
    const char* caption;
    std::vector<std::pair<int, std::string>> buttons;  // id, text
    const char* nameLabel;
};

class SaveDialogTextTest : public HeadlessTest, public ::testing::WithParamInterface<SaveDialogCase> {};

TEST_P(SaveDialogTextTest, CaptionLabelsAndButtonsSpeakTheLocalesLanguage) {
    const SaveDialogCase& c = GetParam();
    LocaleEnv env(c.locale);
    std::string caption;
    std::vector<std::pair<int, std::string>> buttons;
    bool labelFound = false;
    hb.Step([&] {
        CWnd* dlg = ActiveTopLevel();
        ASSERT_NE(dlg, nullptr);
        caption = dlg->GetWindowText().str();
        for (const auto& [id, text] : c.buttons)
            if (CWnd* b = dlg->GetDlgItem(id)) buttons.emplace_back(id, b->GetWindowText().str());
        for (HWND child : dlg->m_hWnd->children) labelFound = labelFound || child->text == c.nameLabel;
        hb.Key(VK_ESCAPE);
    });
    CFileDialog save(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt|");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_TRUE(labelFound) << c.nameLabel;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SaveDialogTextTest,
    ::testing::Values(SaveDialogCase{kKo, "다른 이름으로 저장", {{IDOK, "저장(&S)"}, {IDCANCEL, "취소"}, {1091, "위로"}},
                                     "파일 이름(&N):"},
                      SaveDialogCase{kEn, "Save As", {{IDOK, "&Save"}, {IDCANCEL, "Cancel"}, {1091, "Up"}},
                                     "File &name:"}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, std::string(info.param.locale).find_first_of("._")) + "_" + std::to_string(info.index); });

}  // namespace
