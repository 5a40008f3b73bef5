// The headless backend: windows are rectangles holding the pixels last
// presented, input is queued by the test, the clock moves only when told.
#include "headless.h"

#include "../draw/dc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace backend {

HeadlessBackend::HeadlessBackend(int screenWidth, int screenHeight, int scale)
    : m_width(screenWidth), m_height(screenHeight), m_scale(gdi::ClampScale(scale)) {
    m_previous = Installed();
    Install(this);
}

HeadlessBackend::~HeadlessBackend() {
    if (Installed() == this) Install(m_previous);
}

// ------------------------------------------------------------------ script

void HeadlessBackend::Step(std::function<void()> step) { m_steps.push_back(std::move(step)); }

void HeadlessBackend::Advance(double ms) {
    double from = m_advanceTarget >= 0 ? m_advanceTarget : m_now;
    m_advanceTarget = from + std::max(ms, 0.0);
}

// ------------------------------------------------------------------- input

POINT HeadlessBackend::Logical(POINT device) const {
    auto down = [&](LONG v) { return static_cast<LONG>(v / m_scale - (v % m_scale != 0 && v < 0)); };
    return POINT{down(device.x), down(device.y)};
}

RECT HeadlessBackend::Device(RECT r) const {
    return RECT{r.left * m_scale, r.top * m_scale, r.right * m_scale, r.bottom * m_scale};
}

void HeadlessBackend::Push(Event ev) {
    ev.timeMs = static_cast<std::uint64_t>(m_now);
    m_events.push_back(std::move(ev));
}

void HeadlessBackend::MoveCursor(POINT screen) {
    m_cursor = screen;
    m_clock.SetPointer(screen);
    Event ev;
    ev.type = Event::Type::MouseMove;
    ev.device = screen;
    ev.screen = Logical(screen);
    Push(ev);
}

void HeadlessBackend::MouseDown(int button) {
    Event ev;
    ev.type = Event::Type::MouseDown;
    ev.device = m_cursor;
    ev.screen = Logical(m_cursor);
    ev.button = button;
    Push(ev);
}

void HeadlessBackend::MouseUp(int button) {
    Event ev;
    ev.type = Event::Type::MouseUp;
    ev.device = m_cursor;
    ev.screen = Logical(m_cursor);
    ev.button = button;
    Push(ev);
}

void HeadlessBackend::Click(POINT screen, int button) {
    MoveCursor(screen);
    MouseDown(button);
    MouseUp(button);
}

void HeadlessBackend::DoubleClick(POINT screen, int button) {
    Click(screen, button);
    MouseDown(button);
    m_events.back().clicks = 2;
    MouseUp(button);
}

void HeadlessBackend::Key(UINT vkey, UINT modifiers) {
    KeyDown(vkey, modifiers);
    KeyUp(vkey, modifiers);
}

void HeadlessBackend::KeyDown(UINT vkey, UINT modifiers) {
    Event ev;
    ev.type = Event::Type::KeyDown;
    ev.vkey = vkey;
    ev.modifiers = modifiers;
    Push(ev);
}

void HeadlessBackend::KeyUp(UINT vkey, UINT modifiers) {
    Event ev;
    ev.type = Event::Type::KeyUp;
    ev.vkey = vkey;
    ev.modifiers = modifiers;
    Push(ev);
}

void HeadlessBackend::Type(const std::string& utf8) {
    Event ev;
    ev.type = Event::Type::Text;
    ev.text = utf8;
    Push(ev);
}

void HeadlessBackend::RequestClose(int window) {
    Event ev;
    ev.type = Event::Type::CloseRequest;
    ev.window = window;
    Push(ev);
}

void HeadlessBackend::RequestQuit() {
    Event ev;
    ev.type = Event::Type::Quit;
    Push(ev);
}

void HeadlessBackend::MoveByWindowManager(int window, POINT topLeft, bool announce) {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    RECT& r = it->second.rect;
    OffsetRect(&r, topLeft.x - r.left, topLeft.y - r.top);
    if (window == m_followed) PublishFollowed();
    if (!announce) return;
    it->second.known = topLeft;
    Event ev;
    ev.type = Event::Type::Moved;
    ev.window = window;
    ev.device = topLeft;
    ev.screen = Logical(topLeft);
    Push(ev);
}

void HeadlessBackend::SetCursorPos(POINT p) { MoveCursor(POINT{p.x * m_scale, p.y * m_scale}); }

// -------------------------------------------------------------- events, clock

bool HeadlessBackend::PollEvent(Event& ev) {
    if (QuitSignalPending() && !m_quitSignalSeen) {
        m_quitSignalSeen = true;
        ev = Event{};
        ev.type = Event::Type::Quit;
        return true;
    }
    {
        std::lock_guard lock(m_wakeMutex);
        if (m_woken) {
            m_woken = false;
            ev = Event{};
            ev.type = Event::Type::Wake;
            return true;
        }
    }
    if (m_events.empty()) return false;
    ev = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

// Never sleeps: virtual time jumps to the next deadline or Advance target;
// with no Advance pending the next step of the script runs; with none left
// the run is over (Quit).
bool HeadlessBackend::WaitEvent(double deadlineMs, Event& ev) {
    if (PollEvent(ev)) return true;
    if (m_advanceTarget >= 0) {
        double next = m_advanceTarget;
        bool reached = true;
        if (deadlineMs >= 0 && deadlineMs < next) {
            next = deadlineMs;
            reached = false;
        }
        if (next > m_now) SetNow(next);
        if (reached) m_advanceTarget = -1;
        return false;
    }
    if (!m_steps.empty()) {
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
        return PollEvent(ev);
    }
    ev = Event{};
    ev.type = Event::Type::Quit;
    return true;
}

void HeadlessBackend::Wake() {
    std::lock_guard lock(m_wakeMutex);
    m_woken = true;
    m_wakeCv.notify_all();
}

bool HeadlessBackend::AwaitWake(double ms) {
    std::unique_lock lock(m_wakeMutex);
    return m_wakeCv.wait_for(lock, std::chrono::duration<double, std::milli>(ms), [&] { return m_woken; });
}

void HeadlessBackend::SetNow(double t) {
    m_clock.AdvanceTo(t);
    m_now = t;
}

void HeadlessBackend::Busy(double ms) {
    m_now += ms;
    m_clock.JumpTo(m_now);
}

void HeadlessBackend::Suspend(double ms) {
    m_clock.Suspend(ms);
    m_now = m_clock.Now();
}

std::unique_ptr<SamplingSource> HeadlessBackend::CreateSamplingSource(int followWindow) {
    m_followed = followWindow;
    PublishFollowed();
    return CreateVirtualSamplingSource(m_clock);
}

// Where the followed window is, for the sampling side (at once, as a window
// system knows it, whether or not the interface was told).
void HeadlessBackend::PublishFollowed() {
    auto it = m_windows.find(m_followed);
    m_clock.SetWindowOrigin(it == m_windows.end() ? std::nullopt
                                                  : std::optional<POINT>(POINT{it->second.rect.left, it->second.rect.top}));
}

// ----------------------------------------------------------------- windows

int HeadlessBackend::CreateWindow(const char* title, RECT logicalRect, HBITMAP surface, const WindowRole& role) {
    const RECT screenRect = Device(logicalRect);
    int id = m_nextId++;
    Window& w = m_windows[id];
    w.role = role;
    w.known = POINT{screenRect.left, screenRect.top};
    w.title = title ? title : "";
    w.rect = screenRect;
    w.surface = surface;
    w.visible = false;
    w.z = m_nextZ++;
    w.frame.assign(static_cast<size_t>(std::max(0, static_cast<int>(screenRect.right - screenRect.left))) *
                       std::max(0, static_cast<int>(screenRect.bottom - screenRect.top)),
                   0);
    return id;
}

void HeadlessBackend::DestroyWindow(int window) {
    m_windows.erase(window);
    if (window == m_followed) PublishFollowed();
}

// A window the window manager put at a device pixel between two logical
// ones stays there while the window system asks for the logical place it
// already has.
void HeadlessBackend::MoveWindow(int window, RECT logicalRect, HBITMAP surface) {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    Window& w = it->second;
    RECT screenRect = Device(logicalRect);
    const POINT now = Logical(POINT{w.rect.left, w.rect.top});
    if (now.x == logicalRect.left && now.y == logicalRect.top)
        OffsetRect(&screenRect, w.rect.left - screenRect.left, w.rect.top - screenRect.top);
    int oldW = w.rect.right - w.rect.left, oldH = w.rect.bottom - w.rect.top;
    int newW = screenRect.right - screenRect.left, newH = screenRect.bottom - screenRect.top;
    w.rect = screenRect;
    w.known = POINT{screenRect.left, screenRect.top};
    w.surface = surface;
    if (oldW != newW || oldH != newH) w.frame.assign(static_cast<size_t>(std::max(0, newW)) * std::max(0, newH), 0);
    if (window == m_followed) PublishFollowed();
}

bool HeadlessBackend::PollPlace(int window, POINT& topLeft) {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return false;
    Window& w = it->second;
    if (w.known.x == w.rect.left && w.known.y == w.rect.top) return false;
    w.known = POINT{w.rect.left, w.rect.top};
    topLeft = Logical(w.known);
    return true;
}

POINT HeadlessBackend::DeviceOrigin(int window) {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? POINT{} : POINT{it->second.rect.left, it->second.rect.top};
}

void HeadlessBackend::ShowWindow(int window, bool show) {
    auto it = m_windows.find(window);
    if (it != m_windows.end()) it->second.visible = show;
}

void HeadlessBackend::SetTitle(int window, const char* title) {
    auto it = m_windows.find(window);
    if (it != m_windows.end()) it->second.title = title ? title : "";
}

void HeadlessBackend::SetIcon(int window, const gdi::BitmapObject* image) {
    auto it = m_windows.find(window);
    if (it != m_windows.end()) it->second.icon = image;
}

// Copies the dirty parts of the surface into what the screen shows.
void HeadlessBackend::Present(int window, HBITMAP surface) {
    auto it = m_windows.find(window);
    if (it == m_windows.end() || !surface) return;
    Window& w = it->second;
    int fw = w.rect.right - w.rect.left, fh = w.rect.bottom - w.rect.top;
    for (RECT d : gdi::DirtyParts(*surface)) {
        d.left = std::max<LONG>(d.left, 0);
        d.top = std::max<LONG>(d.top, 0);
        d.right = std::min<LONG>({d.right, fw, surface->width});
        d.bottom = std::min<LONG>({d.bottom, fh, surface->height});
        for (int y = d.top; y < d.bottom; ++y) {
            const COLORREF* src = surface->row(y);
            std::copy(src + d.left, src + d.right, w.frame.begin() + static_cast<size_t>(y) * fw + d.left);
        }
    }
    gdi::ClearDirty(surface);
}

void HeadlessBackend::RaiseWindow(int window) {
    auto it = m_windows.find(window);
    if (it != m_windows.end()) it->second.z = m_nextZ++;
}

// ------------------------------------------------------------ reading the screen

COLORREF HeadlessBackend::ScreenPixel(int x, int y) const {
    const Window* top = nullptr;
    for (const auto& [id, w] : m_windows) {
        if (!w.visible || x < w.rect.left || x >= w.rect.right || y < w.rect.top || y >= w.rect.bottom) continue;
        if (!top || w.z > top->z) top = &w;
    }
    if (!top) return 0;
    int fw = top->rect.right - top->rect.left;
    return top->frame[static_cast<size_t>(y - top->rect.top) * fw + (x - top->rect.left)];
}

bool HeadlessBackend::DumpScreen(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", m_width, m_height);
    std::vector<unsigned char> row(static_cast<size_t>(m_width) * 3);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            COLORREF c = ScreenPixel(x, y);
            row[x * 3] = GetRValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetBValue(c);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

std::vector<int> HeadlessBackend::Windows() const {
    std::vector<std::pair<int, int>> byZ;
    for (const auto& [id, w] : m_windows)
        if (w.visible) byZ.emplace_back(w.z, id);
    std::sort(byZ.begin(), byZ.end());
    std::vector<int> out;
    for (auto& p : byZ) out.push_back(p.second);
    return out;
}

std::string HeadlessBackend::Title(int window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? std::string() : it->second.title;
}

RECT HeadlessBackend::WindowRect(int window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? RECT{} : it->second.rect;
}

const gdi::BitmapObject* HeadlessBackend::Icon(int window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.icon;
}

WindowRole HeadlessBackend::Role(int window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? WindowRole{} : it->second.role;
}

}  // namespace backend
