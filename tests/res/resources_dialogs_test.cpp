// Dialogs built from templates 100 and 102: pixel layout, font, texts,
// centring, and the about box over the main dialog.
#include <cstring>

#include "res/resource_ids.h"
#include "win/dialog_test_util.h"

namespace {

using DialogTemplateTest = HeadlessTest;

TEST_F(DialogTemplateTest, MainDialogPlacesControlsInClientPixels) {
    CDialog dlg(102);
    hb.Step([&] {
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client.Width(), 1197);
        EXPECT_EQ(client.Height(), 625);

        // The grid picture must sit exactly under the recorded coordinates:
        // its top-left at (683, 11), its centre at (933, 261).
        struct Case {
            int id;
            CRect expected;
        } cases[] = {
            {1003, CRect(683, 11, 1183, 511)},   // bitmap: takes the bitmap's 500 x 500
            {1000, CRect(12, 11, 667, 261)},     // chart placeholder, 655 x 250
            {1, CRect(1006, 547, 1184, 615)},    // "Close"
            {1002, CRect(24, 327, 255, 428)},    // multi-line button
            {1011, CRect(643, 492, 1185, 512)},  // target location edit
        };
        for (const Case& c : cases) {
            CWnd* ctrl = dlg.GetDlgItem(c.id);
            ASSERT_NE(ctrl, nullptr) << c.id;
            CRect r = RectInParent(ctrl);
            EXPECT_EQ(r, c.expected) << "control " << c.id << " at (" << r.left << "," << r.top << ","
                                     << r.right << "," << r.bottom << ")";
        }
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTemplateTest, MainDialogIsCentredOnTheScreenWithTheTemplateFont) {
    CDialog dlg(102);
    hb.Step([&] {
        CRect w;
        dlg.GetWindowRect(&w);
        EXPECT_EQ(w.left, (1920 - w.Width()) / 2);
        EXPECT_EQ(w.top, (1080 - w.Height()) / 2);
        EXPECT_TRUE(dlg.GetStyle() & WS_CAPTION);
        EXPECT_TRUE(dlg.GetStyle() & WS_SYSMENU);
        EXPECT_EQ(dlg.GetWindowText(), "quillPath1_v1");

        // Every control uses the template font: "MS Shell Dlg" at 9 points.
        ASSERT_FALSE(dlg.m_hWnd->children.empty());
        for (HWND c : dlg.m_hWnd->children) {
            CFont* font = c->wnd->GetFont();
            ASSERT_NE(font, nullptr) << c->id;
            LOGFONT lf{};
            font->GetLogFont(&lf);
            EXPECT_EQ(lf.lfHeight, -12) << c->id;
            EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg") << c->id;
        }
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

// Texts that are easy to get wrong: inner quotes, a trailing blank, a double
// blank, the multi-line button. Statics have no id: found by template order.
TEST_F(DialogTemplateTest, ControlTextsAreVerbatim) {
    CDialog dlg(102);
    hb.Step([&] {
        const std::vector<HWND>& kids = dlg.m_hWnd->children;
        ASSERT_EQ(kids.size(), 25u);
        struct Case {
            size_t index;  // template order, from 0
            const char* text;
        } cases[] = {
            {3, "Ploting Time:  every"},
            {6, "Apply the Setting and Specify the Target File Name"},
            {12, "1. Check/Modify the variable and Click the above button \"Apply the Setting and Specify...\""},
            {23, "Target File Location "},
        };
        for (const Case& c : cases) EXPECT_EQ(kids[c.index]->text, c.text) << c.index;
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
    EXPECT_STREQ(win::FindStringResource(101), "quillPath1_v1 정보(&A)...");
    EXPECT_EQ(win::FindStringResource(102), nullptr);
}

TEST_F(DialogTemplateTest, StaticsGroupBoxesAndPicturesLetTheMouseThrough) {
    CDialog dlg(102);
    hb.Step([&] {
        for (HWND c : dlg.m_hWnd->children) {
            UINT code = DialogCode(c->wnd);
            bool passive = (code & DLGC_STATIC) != 0;
            EXPECT_EQ(c->mouseTransparent, passive) << "control " << c->id;
        }
        // Over the grid picture the mouse reaches the dialog itself.
        EXPECT_EQ(win::WindowFromScreenPoint(CenterOf(dlg.GetDlgItem(1003))), dlg.m_hWnd);
        EXPECT_EQ(win::WindowFromScreenPoint(CenterOf(dlg.GetDlgItem(1001))), dlg.GetDlgItem(1001)->m_hWnd);
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

TEST_F(DialogTemplateTest, GridPictureShowsTheBitmap) {
    CDialog dlg(102);
    hb.Step([&] {
        POINT origin{933, 261};  // the bitmap's pixel (250, 250): the axes cross, black
        dlg.ClientToScreen(&origin);
        EXPECT_EQ(hb.ScreenPixel(origin.x, origin.y), RGB(0, 0, 0));
        POINT blank{683 + 10, 11 + 10};  // white background of the grid
        dlg.ClientToScreen(&blank);
        EXPECT_EQ(hb.ScreenPixel(blank.x, blank.y), RGB(255, 255, 255));
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

TEST_F(DialogTemplateTest, DefaultButtonHasTheThickBorder) {
    CDialog dlg(102);
    hb.Step([&] {
        CRect close, other;
        dlg.GetDlgItem(1)->GetWindowRect(&close);
        dlg.GetDlgItem(1006)->GetWindowRect(&other);
        EXPECT_EQ(hb.ScreenPixel(close.left, close.top + 5), RGB(0, 0, 0));
        EXPECT_NE(hb.ScreenPixel(other.left, other.top + 5), RGB(0, 0, 0));
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

// The about box: centred over its owner, which it disables while open, and
// ended by its button, Enter, Escape or its close box.
struct AboutEnding {
    const char* name;
    int expected;
    void (*end)(backend::HeadlessBackend& hb, CDialog& about);
};

class AboutBoxTest : public HeadlessTest, public ::testing::WithParamInterface<AboutEnding> {};

TEST_P(AboutBoxTest, EndsAndGivesTheOwnerBack) {
    const AboutEnding& ending = GetParam();
    CDialog main(102);
    CDialog about(100, &main);
    INT_PTR result = -1;
    hb.Step([&] { result = about.DoModal(); });
    hb.Step([&] {
        EXPECT_EQ(about.GetWindowText(), "quillPath1_v1 정보");
        EXPECT_EQ(about.GetOwner(), &main);
        EXPECT_FALSE(main.IsWindowEnabled());
        CRect a, m;
        about.GetWindowRect(&a);
        main.GetWindowRect(&m);
        EXPECT_LE(std::abs((a.left + a.right) - (m.left + m.right)), 1);
        EXPECT_LE(std::abs((a.top + a.bottom) - (m.top + m.bottom)), 1);
        EXPECT_EQ(FocusId(), IDOK);  // the first tab stop, "확인"

        const std::vector<HWND>& kids = about.m_hWnd->children;
        ASSERT_EQ(kids.size(), 3u);
        CRect icon = RectInParent(kids[0]->wnd);
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        EXPECT_EQ(kids[1]->text, "quillPath1 ver.1");
        EXPECT_EQ(kids[2]->text, "확인");
        ending.end(hb, about);
    });
    hb.Step([&] {
        EXPECT_EQ(result, ending.expected);
        EXPECT_FALSE(IsWindow(about.m_hWnd));
        EXPECT_TRUE(main.IsWindowEnabled());
        EXPECT_EQ(ActiveTopLevel(), &main);
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AboutBoxTest,
    ::testing::Values(
        AboutEnding{"Button", IDOK,
                    [](backend::HeadlessBackend& hb, CDialog& about) {
                        hb.Click(CenterOf(about.GetDlgItem(IDOK)));
                    }},
        AboutEnding{"Enter", IDOK,
                    [](backend::HeadlessBackend& hb, CDialog&) { hb.Key(VK_RETURN); }},
        AboutEnding{"Escape", IDCANCEL,
                    [](backend::HeadlessBackend& hb, CDialog&) { hb.Key(VK_ESCAPE); }},
        AboutEnding{"CloseBox", IDCANCEL,
                    [](backend::HeadlessBackend& hb, CDialog& about) { hb.Click(CloseBoxCentre(&about)); }},
        AboutEnding{"AltF4", IDCANCEL,
                    [](backend::HeadlessBackend& hb, CDialog&) { hb.Key(VK_F4, backend::kAltModifier); }}),
    [](const ::testing::TestParamInfo<AboutEnding>& info) { return std::string(info.param.name); });

}  // namespace
