// What the window manager is told of each top-level window: the main window
// stands alone; dialogs, message boxes and the save dialog belong to their
// owner and are modal; menus are popup menus of their window.
#include "platform/win/file_dialog.h"

#include "win/dialog_test_util.h"

namespace {

using backend::WindowKind;

class WindowRoleTest : public ControlTest {
protected:
    backend::WindowRole RoleOf(CWnd* w) { return hb.Role(w->m_hWnd->backendId); }
    int HostId() const { return host.m_hWnd->backendId; }
    // Checks the role of the active top-level other than the host, then
    // presses Escape (which ends dialogs, boxes and menus alike).
    void ExpectOwnedByHost(WindowKind kind, bool modal, CWnd* shown) {
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown, &host);
        const backend::WindowRole role = RoleOf(shown);
        EXPECT_EQ(role.kind, kind);
        EXPECT_EQ(role.owner, HostId());
        EXPECT_EQ(role.modal, modal);
    }
};

TEST_F(WindowRoleTest, AWindowWithoutOwnerIsAMainWindow) {
    const backend::WindowRole role = RoleOf(&host);
    EXPECT_EQ(role.kind, WindowKind::Main);
    EXPECT_EQ(role.owner, 0);
    EXPECT_FALSE(role.modal);
}

TEST_F(WindowRoleTest, AMessageBoxIsAModalDialogOfItsOwner) {
    hb.Step([&] {
        ExpectOwnedByHost(WindowKind::Dialog, true, ActiveTopLevel());
        hb.Key(VK_ESCAPE);
    });
    host.MessageBox("text", "caption", MB_OK);
}

TEST_F(WindowRoleTest, ADialogRunModallyIsAModalDialogOfItsParent) {
    ExchangeDlg dlg(&host);
    hb.Step([&] {
        ExpectOwnedByHost(WindowKind::Dialog, true, ActiveTopLevel());
        hb.Key(VK_ESCAPE);
    });
    dlg.DoModal();
}

TEST_F(WindowRoleTest, TheSaveDialogIsAModalDialogOfTheMainWindow) {
    CWnd* previousMain = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    if (AfxGetApp()) AfxGetApp()->m_pMainWnd = &host;
    CFileDialog save(FALSE, "txt", "*.txt", OFN_OVERWRITEPROMPT, "Text Files (*.txt)|*.txt|", &host);
    hb.Step([&] {
        ExpectOwnedByHost(WindowKind::Dialog, true, ActiveTopLevel());
        hb.Key(VK_ESCAPE);
    });
    save.DoModal();
    if (AfxGetApp()) AfxGetApp()->m_pMainWnd = previousMain;
}

TEST_F(WindowRoleTest, TheSystemMenuIsAPopupMenuOfItsWindow) {
    hb.Step([&] {
        ExpectOwnedByHost(WindowKind::PopupMenu, false, CWnd::FromHandle(win::KeyboardGrab()));
        hb.Key(VK_ESCAPE);
    });
    hb.Key(VK_SPACE, backend::kAltModifier);
    Pump();
}

}  // namespace
