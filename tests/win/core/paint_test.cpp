// Painting and geometry: which windows repaint after an invalidation and in
// what order, the paint context's clip, the client context drawing over
// children, erasing by class, non-client edges and caption, and the
// coordinates that follow from them.
#include <cstdio>

#include "platform/draw/dc.h"
#include "platform/draw/icon.h"
#include "win/window_test_util.h"

namespace {

// A window that paints its whole client area in one colour.
class Painter : public Probe {
public:
    Painter(std::string name, std::vector<Seen>* log, COLORREF color)
        : Probe(std::move(name), log, {WM_PAINT}), m_color(color) {
        m_onMessage = [this](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m != WM_PAINT) return false;
            CPaintDC dc(this);
            m_lastPaint = dc.m_ps.rcPaint;
            CRect c;
            GetClientRect(&c);
            dc.FillSolidRect(&c, m_color);
            return true;
        };
    }
    COLORREF m_color;
    RECT m_lastPaint{};
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

class PaintTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(p.Create(kTopStyle, RECT{100, 100, 500, 400}));
        ASSERT_TRUE(a.Create(kChildStyle, RECT{20, 20, 120, 120}, &p, 1));
        ASSERT_TRUE(b.Create(kChildStyle, RECT{200, 20, 300, 120}, &p, 2));
        Pump();
        log.clear();
    }
    COLORREF At(const CWnd& w, int x, int y) {
        POINT s = OnScreen(w, x, y);
        return hb.ScreenPixel(s.x, s.y);
    }
    std::vector<std::string> Painted() const {
        std::vector<std::string> out;
        for (auto& s : log) out.push_back(s.who);
        return out;
    }

    std::vector<Seen> log;
    Painter p{"p", &log, kRed}, a{"a", &log, kGreen}, b{"b", &log, kBlue};
};

TEST_F(PaintTest, FirstPaintShowsParentThenChildren) {
    EXPECT_EQ(At(p, 5, 5), kRed);
    EXPECT_EQ(At(a, 5, 5), kGreen);
    EXPECT_EQ(At(b, 99, 99), kBlue);
}

TEST_F(PaintTest, InvalidatingAChildRepaintsOnlyIt) {
    a.Invalidate();
    Pump();
    EXPECT_EQ(Painted(), std::vector<std::string>{"a"});
}

TEST_F(PaintTest, InvalidatingTheParentRepaintsOverlappedChildrenAfterIt) {
    CRect overA(30, 30, 60, 60);  // inside a, clear of b
    p.InvalidateRect(&overA);
    Pump();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"p", "a"}));
    // a gets the overlapped part, in its own coordinates.
    EXPECT_EQ(CRect(a.m_lastPaint), CRect(10, 10, 40, 40));
    EXPECT_EQ(At(a, 15, 15), kGreen) << "the child covers what the parent painted";
}

TEST_F(PaintTest, PaintContextIsClippedToTheInvalidRectangle) {
    p.m_color = kBlue;
    CRect part(300, 150, 320, 170);
    p.InvalidateRect(&part);
    Pump();
    EXPECT_EQ(CRect(p.m_lastPaint), part);
    EXPECT_EQ(At(p, 300, 150), kBlue);
    EXPECT_EQ(At(p, 319, 169), kBlue);
    EXPECT_EQ(At(p, 299, 150), kRed);
    EXPECT_EQ(At(p, 320, 169), kRed);
    EXPECT_EQ(At(p, 310, 170), kRed);
}

TEST_F(PaintTest, ClientContextOfTheParentDrawsOverChildrenUntilTheyRepaint) {
    {
        CClientDC dc(&p);
        CRect all;
        p.GetClientRect(&all);
        dc.FillSolidRect(&all, RGB(1, 2, 3));
    }
    Pump();
    EXPECT_TRUE(log.empty()) << "drawing does not make paints";
    EXPECT_EQ(At(a, 50, 50), RGB(1, 2, 3));
    EXPECT_EQ(At(p, 150, 150), RGB(1, 2, 3));
    a.Invalidate();
    Pump();
    EXPECT_EQ(At(a, 50, 50), kGreen);
    EXPECT_EQ(At(p, 150, 150), RGB(1, 2, 3));
}

TEST_F(PaintTest, ClientContextStaysInsideTheClientAreasOfItsAncestors) {
    Painter inner("inner", &log, kBlue);
    // Reaches 30 pixels beyond a's right edge.
    ASSERT_TRUE(inner.Create(kChildStyle, RECT{50, 50, 130, 90}, &a, 3));
    Pump();
    {
        CClientDC dc(&inner);
        dc.FillSolidRect(0, 0, 80, 40, RGB(9, 9, 9));
    }
    Pump();
    EXPECT_EQ(At(inner, 49, 5), RGB(9, 9, 9));
    EXPECT_EQ(At(inner, 50, 5), kRed) << "beyond a's client area: the parent's pixel";
}

TEST_F(PaintTest, DefaultPaintErasesWithTheClassBackgroundOnly) {
    Probe plain("plain", nullptr), bare("bare", nullptr);
    const char* noBrush = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    ASSERT_TRUE(plain.Create(kChildStyle, RECT{20, 150, 60, 190}, &p, 4));
    ASSERT_TRUE(bare.Create(kChildStyle, RECT{80, 150, 120, 190}, &p, 5, 0, noBrush));
    Pump();
    EXPECT_EQ(At(plain, 10, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(At(bare, 10, 10), kRed) << "no background brush: nothing erased";
}

// -------------------------------------------------------------- edges, geometry

struct EdgeCase {
    const char* name;
    DWORD style, exStyle;
    int edge;  // pixels on each side
    COLORREF topLeft, bottomRight;  // outermost ring; 0xFFFFFFFF: system colour below
    int topLeftSys, bottomRightSys;
};

class EdgeTest : public PaintTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, EdgesShrinkTheClientAreaAndAreDrawnByThePlatform) {
    const EdgeCase& c = GetParam();
    Probe child("child", nullptr);
    ASSERT_TRUE(child.Create(kChildStyle | c.style, RECT{150, 150, 250, 200}, &p, 9, c.exStyle));
    Pump();
    CRect client, window;
    child.GetClientRect(&client);
    child.GetWindowRect(&window);
    EXPECT_EQ(client, CRect(0, 0, 100 - 2 * c.edge, 50 - 2 * c.edge));
    EXPECT_EQ(window.Width(), 100);
    POINT origin{0, 0};
    child.ClientToScreen(&origin);
    EXPECT_EQ(origin.x, window.left + c.edge);
    EXPECT_EQ(origin.y, window.top + c.edge);
    if (c.edge == 0) return;
    COLORREF tl = c.topLeftSys >= 0 ? GetSysColor(c.topLeftSys) : c.topLeft;
    COLORREF br = c.bottomRightSys >= 0 ? GetSysColor(c.bottomRightSys) : c.bottomRight;
    EXPECT_EQ(hb.ScreenPixel(window.left, window.top + 20), tl);
    EXPECT_EQ(hb.ScreenPixel(window.left + 30, window.top), tl);
    EXPECT_EQ(hb.ScreenPixel(window.right - 1, window.top + 20), br);
    EXPECT_EQ(hb.ScreenPixel(window.left + 30, window.bottom - 1), br);
    EXPECT_EQ(hb.ScreenPixel(origin.x, origin.y), GetSysColor(COLOR_BTNFACE)) << "client starts inside";
}

INSTANTIATE_TEST_SUITE_P(
    Styles, EdgeTest,
    ::testing::Values(EdgeCase{"None", 0, 0, 0, 0, 0, -1, -1},
                      EdgeCase{"Border", WS_BORDER, 0, 1, RGB(0, 0, 0), RGB(0, 0, 0), -1, -1},
                      EdgeCase{"StaticEdge", 0, WS_EX_STATICEDGE, 1, 0, 0, COLOR_3DSHADOW, COLOR_3DHILIGHT},
                      EdgeCase{"ClientEdge", 0, WS_EX_CLIENTEDGE, 2, 0, 0, COLOR_3DSHADOW, COLOR_3DHILIGHT}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

TEST_F(PaintTest, TopLevelClientAreaLiesInsideFrameAndCaption) {
    CRect window, client;
    p.GetWindowRect(&window);
    p.GetClientRect(&client);
    EXPECT_EQ(window, CRect(100, 100, 500, 400));
    EXPECT_EQ(client, CRect(0, 0, 398, 400 - 100 - 2 - win::kCaptionHeight));
    POINT pt{0, 0};
    p.ClientToScreen(&pt);
    EXPECT_EQ(pt.x, 101);
    EXPECT_EQ(pt.y, 101 + win::kCaptionHeight);
    // A child's rectangle round-trips through the screen.
    CRect r;
    a.GetWindowRect(&r);
    p.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(20, 20, 120, 120));
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), win::kCaptionHeight);
}

TEST_F(PaintTest, CaptionShowsWhichWindowIsActive) {
    // A caption pixel clear of icon, title and close box.
    auto caption = [&](const CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return hb.ScreenPixel(r.right - win::kCloseBoxWidth - 3, r.top + 2);
    };
    EXPECT_EQ(caption(p), GetSysColor(COLOR_ACTIVECAPTION));
    Painter q("q", nullptr, kGreen);
    ASSERT_TRUE(q.Create(kTopStyle, RECT{600, 100, 800, 300}));
    Pump();
    EXPECT_EQ(CWnd::GetActiveWindow(), &q);
    EXPECT_EQ(caption(q), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_NE(caption(p), GetSysColor(COLOR_ACTIVECAPTION));
    p.SetActiveWindow();
    Pump();
    EXPECT_EQ(caption(p), GetSysColor(COLOR_ACTIVECAPTION));
}

}  // namespace

namespace {

// An icon of solid, opaque images, one per size.
std::unique_ptr<ICONOBJ> SolidIcon(std::initializer_list<std::pair<int, COLORREF>> sizes) {
    auto icon = std::make_unique<ICONOBJ>();
    for (auto [size, color] : sizes) {
        auto img = std::make_unique<gdi::BitmapObject>();
        img->width = img->height = size;
        img->bits.assign(static_cast<size_t>(size) * size, 0xFF000000u | color);
        icon->images.push_back(std::move(img));
    }
    return icon;
}

TEST_F(PaintTest, IconsGoToTheCaptionAndTheBackendWindow) {
    auto icon = SolidIcon({{16, RGB(200, 10, 10)}, {64, RGB(10, 200, 10)}});
    EXPECT_EQ(p.SetIcon(icon.get(), TRUE), nullptr);
    EXPECT_EQ(p.SetIcon(icon.get(), FALSE), nullptr);
    Pump();
    EXPECT_EQ(p.GetIcon(TRUE), icon.get());
    const gdi::BitmapObject* big = hb.Icon(p.m_hWnd->backendId);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 64);
    CRect r;
    p.GetWindowRect(&r);
    RECT box = win::CaptionIconRect(p.m_hWnd);
    // The small image, centred in the caption's height, 8 pixels in.
    EXPECT_EQ(hb.ScreenPixel(r.left + box.left + 8, r.top + box.top + 7), RGB(200, 10, 10));
    EXPECT_EQ(hb.ScreenPixel(r.left + box.left + 8 + 15, r.top + box.top + 7 + 15), RGB(200, 10, 10));
    EXPECT_EQ(p.SetIcon(nullptr, FALSE), icon.get());
    EXPECT_FALSE(p.IsIconic()) << "minimising is not supported";
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnce) {
    a.Invalidate();
    p.InvalidateRect(CRect(250, 200, 260, 210));
    p.UpdateWindow();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"p", "a"})) << "without running the loop";
    log.clear();
    Pump();
    EXPECT_TRUE(log.empty());
}

TEST_F(PaintTest, ScreenCanBeDumpedForLookingAtAFailure) {
    std::string path = ::testing::TempDir() + "screen.ppm";
    ASSERT_TRUE(hb.DumpScreen(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0, max = 0;
    ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &w, &h, &max), 3);
    std::fgetc(f);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    POINT s = OnScreen(a, 5, 5);
    std::fseek(f, (static_cast<long>(s.y) * w + s.x) * 3, SEEK_CUR);
    unsigned char rgb[3];
    ASSERT_EQ(std::fread(rgb, 1, 3, f), 3u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(RGB(rgb[0], rgb[1], rgb[2]), kGreen);
}

}  // namespace
