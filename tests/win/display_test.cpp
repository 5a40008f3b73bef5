// The window system on a scaled display: windows and controls are laid out
// in logical pixels and drawn at the scale (frames and edges the scale-1
// picture enlarged, text sharp); mouse messages carry logical points, and the
// device pixel under the pointer is there for those who need it.
#include "platform/win/display.h"

#include <memory>

#include "win/dialog_test_util.h"
#include "win/scale_shots.h"

namespace {

// A captioned window with a default button, a button, an edit with a
// sunken edge, a text and a group box.
struct Controls {
    ControlHost host;
    CFont font;
    CButton ok, other;
    CEdit edit;
    CStatic text;
    CGroupBox group;

    void Create() {
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Shell Dlg");
        font.CreateFontIndirect(&lf);
        ASSERT_TRUE(host.CreateEx(0, nullptr, "Scaled 창", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100,
                                  100, 320, 200, nullptr, 0));
        group.Create("Group", WS_VISIBLE, CRect(8, 8, 300, 150), &host, 10);
        ok.Create("OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(20, 110, 100, 136), &host, IDOK);
        other.Create("Apply 적용", WS_VISIBLE | WS_TABSTOP, CRect(110, 110, 200, 136), &host, 11);
        edit.Create(WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, CRect(20, 30, 280, 52), &host, 12);
        text.Create("Target file: 파일", WS_VISIBLE, CRect(20, 64, 280, 80), &host, 13);
        for (CWnd* w : std::initializer_list<CWnd*>{&group, &ok, &other, &edit, &text}) w->SetFont(&font);
        edit.SetWindowText("/tmp/trial.txt");
        ok.SetFocus();
    }
};

Shot ShotOfControls(int scale) {
    backend::HeadlessBackend screen(1920 * scale, 1080 * scale, scale);
    Controls c;
    c.Create();
    AfxPumpUntilIdle();
    Shot shot = TakeShot(screen, c.host);
    c.host.DestroyWindow();
    AfxPumpUntilIdle();
    return shot;
}

class DisplayTest : public HeadlessTest {};

}  // namespace

TEST_F(DisplayTest, ControlsAtScaleTwoAreTheScaleOneLayoutWithSharpText) {
    const Shot one = ShotOfControls(1);
    const Shot two = ShotOfControls(2);
    ASSERT_EQ(one.width, 320);
    EXPECT_EQ(two.width, 640);
    EXPECT_EQ(two.height, 400);
    EXPECT_TRUE(SameGeometry(one, two));
    EXPECT_TRUE(SharpText(one, two));
}

TEST_F(DisplayTest, MouseMessagesAreLogicalAndTheDevicePixelIsKept) {
    backend::HeadlessBackend screen(3840, 2160, 2);
    EXPECT_EQ(win::DisplayScale(), 2);
    EXPECT_EQ(win::DeviceScreenSize().cx, 3840);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    ControlHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 600,
                              300, nullptr, 0));
    AfxPumpUntilIdle();
    CRect window;
    host.GetWindowRect(&window);
    EXPECT_EQ(window, CRect(100, 100, 700, 400)) << "logical";
    EXPECT_EQ(CRect(screen.WindowRect(screen.Windows().back())), CRect(200, 200, 1400, 800)) << "device";

    // The client area starts below the frame and the caption (1 + 30 + 1).
    const POINT origin = win::ClientOriginInDevicePixels(host);
    EXPECT_EQ(CPoint(origin), CPoint(202, 262));
    POINT pressed{};
    host.m_presses.clear();
    screen.Click(POINT{202 + 2 * 40 + 1, 262 + 2 * 25 + 1});
    AfxPumpUntilIdle();
    ASSERT_EQ(host.m_presses.size(), 1u);
    EXPECT_EQ(host.m_presses[0], CPoint(40, 25));
    pressed = win::MessagePointInDevicePixels(host);
    EXPECT_EQ(CPoint(pressed), CPoint(81, 51));

    // Put by the window manager at an odd device pixel: the logical place is
    // that rounded down, the device pixels are measured from where it is.
    screen.MoveByWindowManager(screen.Windows().back(), POINT{301, 201});
    AfxPumpUntilIdle();
    host.GetWindowRect(&window);
    EXPECT_EQ(window.TopLeft(), CPoint(150, 100));
    EXPECT_EQ(CPoint(win::ClientOriginInDevicePixels(host)), CPoint(303, 263));
    screen.Click(POINT{303 + 10, 263 + 7});
    AfxPumpUntilIdle();
    ASSERT_EQ(host.m_presses.size(), 2u);
    EXPECT_EQ(CPoint(win::MessagePointInDevicePixels(host)), CPoint(10, 7));
    host.DestroyWindow();
    AfxPumpUntilIdle();
}
