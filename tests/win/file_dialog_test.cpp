// The save dialog driven as a user drives it: typed names, wildcards, the
// folder list, the filter list, "Up", Cancel.
#include "platform/win/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "locale_env.h"
#include "temp_folder.h"
#include "win/dialog_test_util.h"
#include "win/scale_shots.h"

namespace {

constexpr int kFileList = 1120, kTypeList = 1136, kName = 1152, kUp = 1091, kFolderText = 1090;
constexpr DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
constexpr const char* kFilter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|";

class FileDialogTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        mkdir((root + "/sub").c_str(), 0755);
        for (const char* f : {"a.csv", "b.txt", "z.dat"}) std::ofstream(root + "/" + f) << "x";
        dlg.GetOFN().nFilterIndex = 2;
        dlg.GetOFN().strInitialDir = root;
    }
    static CWnd* Dialog() { return ActiveTopLevel(); }
    static std::string ItemText(int id) { return Dialog()->GetDlgItem(id)->GetWindowText().str(); }
    // A point inside row `row` of a list, in screen pixels.
    static POINT RowPoint(int listId, int row) {
        CWnd* list = Dialog()->GetDlgItem(listId);
        POINT p{20, row * 18 + 9};
        list->ClientToScreen(&p);
        return p;
    }

    const LocaleEnv korean{"ko_KR.UTF-8"};  // the texts compared below are Korean
    TempFolder folder{"savedlg"};
    const std::string root = folder.Path();
    CFileDialog dlg{FALSE, "txt", "*.txt", kFlags, kFilter};
};

}  // namespace

TEST_F(FileDialogTest, OpensOnTheFolderWithTheNameBoxFocusedAndTheChosenFilter) {
    hb.Step([&] {
        EXPECT_EQ(Dialog()->GetWindowText(), "다른 이름으로 저장");
        EXPECT_EQ(ItemText(kFolderText), root);
        EXPECT_EQ(FocusId(), kName);
        EXPECT_EQ(ItemText(kName), "*.txt");
        EXPECT_EQ(SelectionOf(Dialog()->GetDlgItem(kName)), std::make_pair(0, 5));
        // Text files only: the last entry is b.txt.
        Dialog()->GetDlgItem(kFileList)->SetFocus();
        hb.Key(VK_END);
    });
    hb.Step([&] {
        EXPECT_EQ(ItemText(kName), "b.txt");
        hb.Click(RowPoint(kTypeList, 0));  // "All Files (*.*)"
    });
    hb.Step([&] {
        Dialog()->GetDlgItem(kFileList)->SetFocus();
        hb.Key(VK_END);
    });
    hb.Step([&] {
        EXPECT_EQ(ItemText(kName), "z.dat");
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FileDialogTest, ANameWithoutExtensionGetsTheDefaultOne) {
    hb.Step([&] {
        hb.Type("notes");
        hb.Key(VK_RETURN);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFileName(), "notes.txt");
    EXPECT_EQ(dlg.GetFolderPath(), CString(root));
    EXPECT_EQ(dlg.GetPathName(), CString(root + "/notes.txt"));
}

TEST_F(FileDialogTest, WildcardsFilterTheListInsteadOfConfirming) {
    hb.Step([&] {
        hb.Type("*.csv");
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        EXPECT_TRUE(Dialog()->IsWindowVisible()) << "still open";
        Dialog()->GetDlgItem(kFileList)->SetFocus();
        hb.Key(VK_END);
    });
    hb.Step([&] {
        EXPECT_EQ(ItemText(kName), "a.csv");
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FileDialogTest, FoldersOpenByDoubleClickAndUpGoesBack) {
    hb.Step([&] { hb.DoubleClick(RowPoint(kFileList, 0)); });  // "sub"
    hb.Step([&] {
        EXPECT_EQ(ItemText(kFolderText), root + "/sub");
        hb.Click(CenterOf(Dialog()->GetDlgItem(kUp)));
    });
    hb.Step([&] {
        EXPECT_EQ(ItemText(kFolderText), root);
        hb.DoubleClick(RowPoint(kFileList, 0));
    });
    hb.Step([&] {
        Dialog()->GetDlgItem(kName)->SetFocus();
        hb.Key('A', MK_CONTROL);
        hb.Type("in_sub");
        hb.Key(VK_RETURN);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFolderPath(), CString(root + "/sub"));
    EXPECT_EQ(dlg.GetFileName(), "in_sub.txt");
}

TEST_F(FileDialogTest, AnExistingFileIsChosenOnlyAfterYes) {
    std::string question;
    hb.Step([&] {
        hb.Type("b");
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        question = SeeMessageBox(ActiveTopLevel()).text;
        hb.Key('N');
    });
    hb.Step([&] {
        EXPECT_EQ(ItemText(kFolderText), root) << "No keeps the dialog open";
        hb.Key(VK_RETURN);
    });
    hb.Step([&] { hb.Key(VK_RETURN); });  // Enter takes the default answer, No
    hb.Step([&] {
        EXPECT_EQ(ItemText(kFolderText), root);
        hb.Key(VK_RETURN);
    });
    hb.Step([&] { hb.Key('Y'); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(question.find("b.txt"), std::string::npos) << question;
    EXPECT_EQ(dlg.GetFileName(), "b.txt");
}

TEST_F(FileDialogTest, CancelChoosesNothingAndTheCurrentFolderStays) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    hb.Step([&] { hb.DoubleClick(RowPoint(kFileList, 0)); });
    hb.Step([&] { hb.Key(VK_ESCAPE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(dlg.GetFileName(), "");
}

// At scale 2 the save dialog is the scale-1 one with its frames, edges and
// backgrounds enlarged and its texts sharp, twice the size on the screen;
// clicks and typing work in device pixels as a user's do: a full path typed
// and confirmed chooses the target.
TEST_F(FileDialogTest, AtScaleTwoIsTheScaleOneDialogWithSharpTextAndTakesAFullPath) {
    auto shotAt = [&](int scale, const std::string& typed) {
        backend::HeadlessBackend screen(1920 * scale, 1080 * scale, scale);
        CFileDialog box{FALSE, "txt", "*.txt", kFlags, kFilter};
        box.GetOFN().nFilterIndex = 2;
        box.GetOFN().strInitialDir = root;
        Shot shot;
        screen.Step([&] { shot = TakeShot(screen, *Dialog()); });
        screen.Step([&] {
            // A click on the name box, in device pixels, then the path.
            const CRect name = [&] {
                CRect r;
                Dialog()->GetDlgItem(kName)->GetWindowRect(&r);
                return r;
            }();
            screen.Click(POINT{(name.left + 4) * scale + 1, (name.top + name.bottom) / 2 * scale + 1});
            Dialog()->GetDlgItem(kName)->SetWindowText("");
            screen.Type(typed);
            screen.Key(VK_RETURN);
        });
        EXPECT_EQ(box.DoModal(), IDOK) << "scale " << scale;
        EXPECT_EQ(box.GetPathName(), CString(typed)) << "scale " << scale;
        return shot;
    };
    const Shot one = shotAt(1, root + "/sub/one.txt");
    const Shot two = shotAt(2, root + "/sub/two.txt");
    ASSERT_GT(one.width, 0);
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
    EXPECT_TRUE(SameGeometry(one, two));
    EXPECT_TRUE(SharpText(one, two));
}
