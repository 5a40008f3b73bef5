// Places the window manager gives: a top-level window takes them as its own
// (never moving back), tells itself with WM_MOVE, and the pointer is measured
// against the new place; its own caption drag and move mode go on from there.
#include "win/window_test_util.h"

namespace {

class PlaceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(w.Create(kTopStyle, RECT{100, 100, 500, 400}));
        Pump();
        log.clear();
    }
    int Id() const { return w.m_hWnd->backendId; }
    CRect Rect() const {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
    // The client origin on the screen.
    POINT Origin() const {
        POINT p{0, 0};
        w.ClientToScreen(&p);
        return p;
    }
    POINT CaptionCentre() const {
        RECT c = win::CaptionRect(w.m_hWnd);
        return POINT{Rect().left + (c.left + c.right) / 2, Rect().top + (c.top + c.bottom) / 2};
    }

    std::vector<Seen> log;
    Probe w{"w", &log, {WM_MOVE}};
};

TEST_F(PlaceTest, AMoveTheWindowManagerAnnouncesIsAdoptedAndNeverUndone) {
    const POINT insets{Origin().x - Rect().left, Origin().y - Rect().top};
    hb.MoveByWindowManager(Id(), POINT{700, 250});
    Pump();
    EXPECT_EQ(Rect(), CRect(700, 250, 1100, 550));
    EXPECT_EQ(CRect(hb.WindowRect(Id())), Rect()) << "the backend window was moved back";
    ASSERT_EQ(Only(log, WM_MOVE).size(), 1u);
    EXPECT_EQ(Only(log, WM_MOVE)[0].lParam, MAKELPARAM(700 + insets.x, 250 + insets.y));
    POINT p{800, 300};
    w.ScreenToClient(&p);
    EXPECT_EQ(p.x, 100 - insets.x);
    EXPECT_EQ(p.y, 50 - insets.y);
}

// A window manager that tells only when a move ends: reading the pointer
// asks where the window is, so the pointer is measured against the place of
// that moment.
TEST_F(PlaceTest, ReadingThePointerFindsAMoveNotYetAnnounced) {
    hb.MoveByWindowManager(Id(), POINT{40, 60}, false);
    hb.MoveCursor(POINT{240, 160});
    Pump();
    EXPECT_EQ(Rect().TopLeft(), CPoint(100, 100)) << "nothing has told the window yet";
    POINT cursor;
    GetCursorPos(&cursor);
    w.ScreenToClient(&cursor);
    const POINT o = Origin();
    EXPECT_EQ(Rect().TopLeft(), CPoint(40, 60));
    EXPECT_EQ(cursor.x, 240 - o.x);
    EXPECT_EQ(cursor.y, 160 - o.y);
    EXPECT_EQ(Only(log, WM_MOVE).size(), 1u);
    GetCursorPos(&cursor);  // nothing new: no second WM_MOVE
    EXPECT_EQ(Only(log, WM_MOVE).size(), 1u);
}

TEST_F(PlaceTest, TheCaptionDragStartsFromTheAdoptedPlace) {
    hb.MoveByWindowManager(Id(), POINT{600, 500});
    Pump();
    const POINT grab = CaptionCentre();
    hb.MoveCursor(grab);
    hb.MouseDown(1);
    hb.MoveCursor(POINT{grab.x - 50, grab.y + 20});
    hb.MouseUp(1);
    Pump();
    EXPECT_EQ(Rect().TopLeft(), CPoint(550, 520));
    EXPECT_EQ(CRect(hb.WindowRect(Id())), Rect());
}

TEST_F(PlaceTest, AMoveDuringTheCaptionDragIsFollowedFromThere) {
    const POINT grab = CaptionCentre();
    hb.MoveCursor(grab);
    hb.MouseDown(1);
    hb.MoveCursor(POINT{grab.x + 10, grab.y});
    Pump();
    EXPECT_EQ(Rect().TopLeft(), CPoint(110, 100));
    hb.MoveByWindowManager(Id(), POINT{300, 100});  // kept back, say, by a screen edge
    hb.MoveCursor(POINT{grab.x + 30, grab.y});
    hb.MouseUp(1);
    Pump();
    EXPECT_EQ(Rect().TopLeft(), CPoint(320, 100));
}

TEST_F(PlaceTest, TheMoveModesKeysStartFromTheAdoptedPlace) {
    hb.MoveByWindowManager(Id(), POINT{300, 200});
    Pump();
    hb.Step([&] {
        hb.Key(VK_RIGHT);
        hb.Key(VK_RETURN);
    });
    w.SendMessage(WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(Rect().TopLeft(), CPoint(308, 200));
    EXPECT_EQ(CRect(hb.WindowRect(Id())), Rect());
}

}  // namespace
