// The resource table: lookups by id in the installed table, nothing without
// one, and dialogs laid out with the table's dialog units.
#include <iterator>

#include "win/dialog_test_util.h"

namespace {

const unsigned char kBytes[] = {1, 2, 3};

const win::ControlTemplate kControls[] = {
    {win::ControlKind::PushButton, 7, "b", 4, 8, 8, 8, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, false},
};
const win::DialogTemplate kDialogs[] = {
    {5, "five", 0, 0, 40, 24, WS_POPUP | WS_CAPTION, 0, "MS Shell Dlg", 9, kControls,
     static_cast<int>(std::size(kControls))},
};
const win::StringResource kStrings[] = {{5, "text five"}, {6, "text six"}};
const win::ImageResource kBitmaps[] = {{5, kBytes, sizeof kBytes}};
const win::ImageResource kIcons[] = {{6, kBytes, 2}};

win::ResourceTable SmallTable() {
    win::ResourceTable t;
    t.dialogs = kDialogs;
    t.dialogCount = std::size(kDialogs);
    t.strings = kStrings;
    t.stringCount = std::size(kStrings);
    t.bitmaps = kBitmaps;
    t.bitmapCount = std::size(kBitmaps);
    t.icons = kIcons;
    t.iconCount = std::size(kIcons);
    t.dialogUnits = win::DialogUnits{4, 8, 8, 16};  // two pixels a unit both ways
    return t;
}

// Installs a table for one test and puts back the one installed before.
class ResourceTableTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        previous = win::InstalledResources();
    }
    void TearDown() override {
        win::UseResources(previous);
        HeadlessTest::TearDown();
    }
    const win::ResourceTable* previous = nullptr;
};

TEST_F(ResourceTableTest, FindsByIdAndKind) {
    const win::ResourceTable table = SmallTable();
    win::UseResources(&table);
    EXPECT_EQ(win::InstalledResources(), &table);
    EXPECT_EQ(win::FindDialogTemplate(5), &kDialogs[0]);
    EXPECT_EQ(win::FindDialogTemplate(6), nullptr);
    EXPECT_STREQ(win::FindStringResource(6), "text six");
    EXPECT_EQ(win::FindStringResource(7), nullptr);
    EXPECT_EQ(win::FindBitmapResource(5), &kBitmaps[0]);
    EXPECT_EQ(win::FindBitmapResource(6), nullptr) << "6 is an icon";
    EXPECT_EQ(win::FindIconResource(6), &kIcons[0]);
    CString text;
    EXPECT_TRUE(AfxLoadString(5, text));
    EXPECT_EQ(text, "text five");
    EXPECT_FALSE(AfxLoadString(9, text));
    EXPECT_EQ(text, "");
}

TEST_F(ResourceTableTest, WithoutATableNothingIsFoundAndTheDefaultUnitsApply) {
    win::UseResources(nullptr);
    EXPECT_EQ(win::FindDialogTemplate(102), nullptr);
    EXPECT_EQ(win::FindStringResource(101), nullptr);
    EXPECT_EQ(win::FindBitmapResource(129), nullptr);
    EXPECT_EQ(win::FindIconResource(128), nullptr);
    const win::DialogUnits u = win::CurrentDialogUnits();
    const win::DialogUnits d = win::ResourceTable{}.dialogUnits;
    EXPECT_EQ(u.dluX, d.dluX);
    EXPECT_EQ(u.pixelsX, d.pixelsX);
    EXPECT_EQ(u.dluY, d.dluY);
    EXPECT_EQ(u.pixelsY, d.pixelsY);
    CDialog dlg(102);
    EXPECT_EQ(dlg.DoModal(), -1) << "no template, no dialog";
}

TEST_F(ResourceTableTest, DialogsUseTheTablesDialogUnits) {
    const win::ResourceTable table = SmallTable();
    win::UseResources(&table);
    CDialog dlg(5);
    hb.Step([&] {
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client, CRect(0, 0, 80, 48));
        CWnd* button = dlg.GetDlgItem(7);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(RectInParent(button), CRect(8, 16, 24, 32));
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
