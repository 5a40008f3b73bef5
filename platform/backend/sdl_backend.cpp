// The SDL2 backend on X11: one borderless SDL window per top-level window,
// a software surface per window presented from the dirty rectangle, global
// cursor position, system cursors, pointer grab, window icons, text input
// and the clipboard.
//
// Sections:
//   1. a lost display: the X IO error handler and the guarded calls
//   2. translating SDL events
//   3. the backend
//   4. creation
//
// Scale: SDL and the X server deal in device pixels. Window places and sizes
// are kept in device pixels here and multiplied from (or divided into) the
// logical pixels of the interface at its edge; input is divided once, in
// Translate. A window the window manager put at a device pixel between two
// logical ones is left there: its logical place is that rounded down.
//
// Timing: the backend's clock (clock.h, counting suspended time). Waits are
// one poll of the X connection and of the wake-up counter (Wake, from other
// threads) to the deadline, to the nanosecond (ppoll), so 1 ms timer periods
// keep their rate while an idle process sleeps and a wait is one system call;
// without a window, SDL's own wait for whole milliseconds, then
// clock_nanosleep on that clock to the exact deadline for the last fraction.
#include <SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <csignal>
#include <ctime>
#include <deque>
#include <vector>
#include <map>
#include <optional>
#include <string>

#include "backend.h"
#include "clock.h"
#include "sampling_source.h"
#include "x11_pointer_mover.h"
#include "x11_sampling.h"
#include "scale.h"
#include "../base/keys.h"
#include "../draw/dc.h"

namespace backend::detail {
// sdl_x11.cpp: installs the X IO error handler; `handler` must not return.
void InstallLostDisplayHandler(void (*handler)());
bool QueryPointer(int& x, int& y);
bool WindowOrigin(SDL_Window* window, int& x, int& y);
std::optional<std::string> XftDpi();
void DescribeWindow(SDL_Window* window, SDL_Window* owner, const WindowRole& role, const char* applicationClass);
int WaitForInput(SDL_Window* window, int wakeFd, double timeoutMs);
bool InputWaiting(SDL_Window* window, bool look);
unsigned long XWindowId(SDL_Window* window);  // sdl_x11.cpp; 0 when it has none
}  // namespace backend::detail

namespace backend {

// ------------------------------------------- 1. a lost display, guarded calls

namespace {

// When the X connection breaks, Xlib calls this handler and would end the
// process if it returned. Instead it jumps back to the backend call that was
// running; from then on the backend does nothing and reports Quit.
sigjmp_buf* g_jump = nullptr;
volatile bool g_displayDead = false;

// With no guarded call running (every call into SDL video is guarded) the
// caller ends the process without touching the display again.
void OnLostDisplay() {
    g_displayDead = true;
    if (g_jump) siglongjmp(*g_jump, 1);
}

// Sets the jump point for the scope; nested guards restore the outer one.
class JumpScope {
public:
    explicit JumpScope(sigjmp_buf& jb) : m_prev(g_jump) { g_jump = &jb; }
    ~JumpScope() { g_jump = m_prev; }

private:
    sigjmp_buf* m_prev;
};

}  // namespace

// Every call into SDL video runs through Guarded: when the display goes away
// inside it, it returns `fallback`. The body runs in a frame of its own, so
// no local of it lives across the jump.
template <class F>
[[gnu::noinline]] auto RunBody(F& body) {
    return body();
}

template <class R, class F>
R Guarded(R fallback, F&& body) {
    if (g_displayDead) return fallback;
    sigjmp_buf jumpBuf;
    JumpScope scope(jumpBuf);
    if (sigsetjmp(jumpBuf, 0) != 0) return fallback;
    return RunBody(body);
}

template <class F>
void Guarded(F&& body) {
    if (g_displayDead) return;
    sigjmp_buf jumpBuf;
    JumpScope scope(jumpBuf);
    if (sigsetjmp(jumpBuf, 0) != 0) return;
    RunBody(body);
}

// ------------------------------------------------------ 2. translating events

namespace {

UINT Modifiers(Uint16 mod) {
    UINT m = 0;
    if (mod & KMOD_SHIFT) m |= MK_SHIFT;
    if (mod & KMOD_CTRL) m |= MK_CONTROL;
    if (mod & KMOD_ALT) m |= kAltModifier;
    return m;
}

UINT VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        default: return 0;
    }
}

SDL_SystemCursor SystemCursor(CursorShape s) {
    switch (s) {
        case CursorShape::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
        case CursorShape::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
        case CursorShape::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorShape::Hand: return SDL_SYSTEM_CURSOR_HAND;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

// 0x00BBGGRR to the 0x00RRGGBB of the usual X11 visuals.
inline Uint32 SwapRB(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

// ------------------------------------------------------------------ 3. the backend

namespace {

class SdlBackend : public Backend {
public:
    SdlBackend(std::string applicationClass, int scale) : m_class(std::move(applicationClass)), m_scale(scale) {
        m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~SdlBackend() override;

    double NowMs() override;
    bool WaitEvent(double deadlineMs, Event& ev) override;
    bool PollEvent(Event& ev) override;
    void Wake() override;

    int CreateWindow(const char* title, RECT screenRect, HBITMAP surface, const WindowRole& role) override;
    void DestroyWindow(int window) override;
    void MoveWindow(int window, RECT screenRect, HBITMAP surface) override;
    bool PollPlace(int window, POINT& topLeft) override;
    void ShowWindow(int window, bool show) override;
    void SetTitle(int window, const char* title) override;
    void SetIcon(int window, const gdi::BitmapObject* image) override;
    void Present(int window, HBITMAP surface) override;
    void RaiseWindow(int window) override;

    int Scale() const override { return m_scale; }
    POINT DeviceOrigin(int window) override {
        const Win* w = Find(window);
        return w ? w->pos : POINT{};
    }
    SIZE ScreenSize() override;
    SIZE DeviceScreenSize() override;
    POINT CursorPos() override;
    void SetCursorPos(POINT p) override;
    void SetCursorShape(CursorShape shape) override;
    void CaptureMouse(bool capture) override;

    void StartTextInput() override;
    void StopTextInput() override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;

    std::unique_ptr<SamplingSource> CreateSamplingSource(int followWindow) override {
        const Win* w = Find(followWindow);
        return detail::CreateX11SamplingSource(m_clock, w ? detail::XWindowId(w->sdl) : 0);
    }
    std::unique_ptr<PointerMover> CreatePointerMover(std::string& error) override {
        return detail::CreateX11PointerMover(error);
    }
    double FrameRateHz() override;

private:
    struct Win {
        SDL_Window* sdl = nullptr;
        HBITMAP surface = nullptr;
        POINT pos{};                  // where the window is, or was last asked to go (device)
        WindowRole role;
        bool popup = false;
        bool visible = false;
        std::deque<POINT> requested;  // positions asked for, oldest first, up to `pos`
        gdi::DirtyRects pending;      // changed since the last copy to the window
        double nextCopy = -1e9;       // the window may be copied to from then on (ms)
    };
    // A window is copied to at most once a frame of the display; changes in
    // between gather in `pending` and go out with the next frame or before a
    // longer wait. The frames follow each other one frame apart, however late
    // a copy came in its frame, and a copy may come up to kFrameSlack of a
    // frame early (never twice in a frame on average): a timer that paints
    // once a frame then has each paint copied at once, with no second
    // wake-up for it.
    double m_frameMs = 1000.0 / 60.0;
    static constexpr double kFrameSlack = 0.25;
    // SDL is asked for input (SDL_PumpEvents, which reads the connection)
    // only when input waits: a wait found the connection readable, Xlib
    // holds events already, or a look at the connection, at most every
    // kLookMs between waits, finds bytes. Every kPumpMs it is asked anyway,
    // for whatever else SDL watches.
    static constexpr double kLookMs = 2.0;
    static constexpr double kPumpMs = 100.0;
    double m_lastPump = -1e9;
    double m_lastLook = -1e9;      // the last wait on, or look at, the connection
    bool m_inputReady = false;     // a wait found the connection readable
    POINT m_cursor{};             // the pointer as last seen (device)
    bool m_serverPointer = false;  // the X server has answered a pointer query
    void FlushPending(double now, bool all);
public:
    void SetFrameRate() { m_frameMs = 1000.0 / FrameRateHz(); }
private:
    double NextFlush() const;
    bool Translate(const SDL_Event& e, Event& ev);
    bool Placed(Win& w, POINT p);
    bool QuitEvent(Event& ev);
    bool WakeEvent(Event& ev);
    void CopyToWindow(Win& w, HBITMAP surface, const gdi::DirtyRects& parts);
    Win* Find(int id) {
        auto it = m_windows.find(id);
        return it == m_windows.end() ? nullptr : &it->second;
    }
    const Win* Find(int id) const {
        auto it = m_windows.find(id);
        return it == m_windows.end() ? nullptr : &it->second;
    }
    // Device pixels to logical ones (rounded down), and back.
    LONG Logical(LONG v) const { return static_cast<LONG>(v / m_scale - (v % m_scale != 0 && v < 0)); }
    POINT Logical(POINT p) const { return POINT{Logical(p.x), Logical(p.y)}; }
    POINT Device(POINT p) const { return POINT{p.x * m_scale, p.y * m_scale}; }

    const Clock m_clock;  // shared with the sampling sources made here
    std::map<int, Win> m_windows;  // by SDL window id
    std::map<CursorShape, SDL_Cursor*> m_cursors;
    bool m_quitReported = false;
    bool m_textInput = false;
    std::string m_class;  // WM_CLASS of every window
    int m_scale = 1;
    // Wake: the flag says there is work, the counter ends a wait.
    std::atomic<bool> m_wakePending{false};
    int m_wakeFd = -1;
};

SdlBackend::~SdlBackend() {
    Guarded([&] {
        for (auto& [id, w] : m_windows) SDL_DestroyWindow(w.sdl);
        for (auto& [s, c] : m_cursors) SDL_FreeCursor(c);
    });
    if (!g_displayDead) SDL_Quit();  // never touch SDL video again once it is gone
    if (m_wakeFd >= 0) close(m_wakeFd);
}

// The flag first, then the counter: a wait the counter ends finds the flag.
void SdlBackend::Wake() {
    m_wakePending = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

bool SdlBackend::WakeEvent(Event& ev) {
    if (!m_wakePending.exchange(false)) return false;
    ev = Event{};
    ev.type = Event::Type::Wake;
    ev.timeMs = static_cast<std::uint64_t>(NowMs());
    return true;
}

double SdlBackend::NowMs() { return m_clock.NowMs(); }

bool SdlBackend::QuitEvent(Event& ev) {
    // A display lost first on the sampling thread's connection ends the
    // program the same way as one lost on ours.
    if (!(g_displayDead || QuitSignalPending() || detail::SamplingDisplayLost()) || m_quitReported) return false;
    m_quitReported = true;
    ev = Event{};
    ev.type = Event::Type::Quit;
    return true;
}

bool SdlBackend::Translate(const SDL_Event& e, Event& ev) {
    ev = Event{};
    ev.timeMs = static_cast<std::uint64_t>(NowMs());
    auto at = [&](Uint32 windowId, int x, int y) {
        Win* w = Find(static_cast<int>(windowId));
        ev.window = w ? static_cast<int>(windowId) : 0;
        if (w) {
            ev.device = POINT{w->pos.x + x, w->pos.y + y};
        } else {
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            ev.device = POINT{gx, gy};
        }
        ev.screen = Logical(ev.device);
    };
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            // The pointer as it is now: while a window moves under it (a
            // caption drag) positions relative to the window lag behind.
            ev.type = Event::Type::MouseMove;
            at(e.motion.windowID, e.motion.x, e.motion.y);
            int gx = 0, gy = 0;
            if (!detail::QueryPointer(gx, gy)) SDL_GetGlobalMouseState(&gx, &gy);
            ev.device = POINT{gx, gy};
            ev.screen = Logical(ev.device);
            ev.modifiers = Modifiers(SDL_GetModState());
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? Event::Type::MouseDown : Event::Type::MouseUp;
            at(e.button.windowID, e.button.x, e.button.y);
            ev.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 3 : 2;
            // A third click is a first one again, as with double clicks elsewhere.
            ev.clicks = e.button.clicks >= 2 && e.button.clicks % 2 == 0 ? 2 : 1;
            ev.modifiers = Modifiers(SDL_GetModState());
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.type = e.type == SDL_KEYDOWN ? Event::Type::KeyDown : Event::Type::KeyUp;
            ev.window = static_cast<int>(e.key.windowID);
            ev.vkey = VirtualKey(e.key.keysym.sym);
            ev.modifiers = Modifiers(e.key.keysym.mod);
            return ev.vkey != 0;
        case SDL_TEXTINPUT:
            ev.type = Event::Type::Text;
            ev.window = static_cast<int>(e.text.windowID);
            ev.text = e.text.text;
            ev.modifiers = Modifiers(SDL_GetModState());
            return true;
        case SDL_WINDOWEVENT: {
            ev.window = static_cast<int>(e.window.windowID);
            Win* w = Find(ev.window);
            if (!w) return false;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: ev.type = Event::Type::CloseRequest; return true;
                case SDL_WINDOWEVENT_EXPOSED: ev.type = Event::Type::Expose; return true;
                case SDL_WINDOWEVENT_MOVED: {
                    // Reports come late and in bursts: where the window is
                    // now is asked of the X server itself.
                    POINT p{e.window.data1, e.window.data2};
                    int x = 0, y = 0;
                    if (detail::WindowOrigin(w->sdl, x, y)) p = POINT{x, y};
                    if (!Placed(*w, p)) return false;
                    ev.type = Event::Type::Moved;
                    ev.device = p;
                    ev.screen = Logical(p);
                    return true;
                }
                default: return false;
            }
        }
        default: return false;  // SDL_QUIT too: closing goes through CloseRequest
    }
}

bool SdlBackend::PollEvent(Event& ev) {
    if (QuitEvent(ev) || WakeEvent(ev)) return true;
    bool got = Guarded(false, [&] {
        // The loop asks several times per timer tick; reading the
        // connection when nothing is there would be a failing system call
        // each time.
        const double now = NowMs();
        bool pump = m_inputReady || now - m_lastPump >= kPumpMs;
        if (!pump) {
            const bool look = now - m_lastLook >= kLookMs;
            pump = m_windows.empty() ? look : detail::InputWaiting(m_windows.begin()->second.sdl, look);
            if (look) m_lastLook = now;
        }
        if (pump) {
            SDL_PumpEvents();
            m_lastPump = now;
            m_inputReady = false;
        }
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            if (Translate(e, ev)) return true;
        return false;
    });
    return got || QuitEvent(ev);
}

bool SdlBackend::WaitEvent(double deadlineMs, Event& ev) {
    for (;;) {
        if (PollEvent(ev)) return true;
        if (g_displayDead) return false;
        double now = NowMs();
        // Changes held back for the frame go out now if their time has come;
        // the wait ends by then at the latest otherwise.
        FlushPending(now, false);
        const double flush = NextFlush();
        if (flush >= 0 && (deadlineMs < 0 || flush < deadlineMs)) {
            if (flush <= now) continue;
            deadlineMs = flush;
        }
        if (deadlineMs >= 0 && now >= deadlineMs) return false;
        double remain = deadlineMs < 0 ? 1e9 : deadlineMs - now;
        if (remain >= 1.0 || !m_windows.empty()) {
            // At most a quarter second at a time so a signal that reached
            // another thread is still seen soon.
            const double waitMs = std::min(remain, 250.0);
            const int ms = static_cast<int>(std::floor(waitMs));
            const int ready = m_windows.empty() ? -1 : Guarded(0, [&] {
                return detail::WaitForInput(m_windows.begin()->second.sdl, m_wakeFd, waitMs);
            });
            // (A wake-up says nothing of the connection.)
            if (ready != 2) m_lastLook = NowMs();
            if (ready == 2) {
                // One read empties the counter: a second would only fail.
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
            } else if (ready == 1) {
                m_inputReady = true;  // what came is pumped at once
            } else if (ready < 0) {
                // No window to wait on: SDL's own wait, in short steps so a
                // Wake is not long unseen.
                bool got = Guarded(false, [&] {
                    SDL_Event e;
                    return SDL_WaitEventTimeout(&e, std::min(ms, 10)) && Translate(e, ev);
                });
                if (got) return true;
            }
            if (QuitEvent(ev)) return true;
        } else {
            const timespec abs = m_clock.At(deadlineMs);
            clock_nanosleep(m_clock.Id(), TIMER_ABSTIME, &abs, nullptr);
        }
    }
}

// What the window's place, as the X server has it, means:
//
//   place                         meaning                              answer
//   the one last asked for        our moves are done                   forget the asks
//   an older one asked for        later asks are still on their way    forget up to it
//   any other                     the window manager or the user       adopt it, report
//                                 moved the window                     Moved (true)
//
// The window is never moved back: the window system takes the new place
// and everything measured against the window follows it.
bool SdlBackend::Placed(Win& w, POINT p) {
    auto same = [&](POINT q) { return q.x == p.x && q.y == p.y; };
    if (same(w.pos)) {
        w.requested.clear();
        return false;
    }
    auto it = std::find_if(w.requested.begin(), w.requested.end(), same);
    if (it != w.requested.end()) {
        w.requested.erase(w.requested.begin(), it + 1);
        return false;
    }
    w.requested.clear();
    w.pos = p;
    return true;
}

int SdlBackend::CreateWindow(const char* title, RECT r, HBITMAP surface, const WindowRole& role) {
    const bool popup = role.kind == WindowKind::PopupMenu;
    return Guarded(0, [&] {
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        if (popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP;
        if (role.kind == WindowKind::Dialog) flags |= SDL_WINDOW_SKIP_TASKBAR;
        int w = std::max<int>(1, r.right - r.left) * m_scale, h = std::max<int>(1, r.bottom - r.top) * m_scale;
        const POINT at = Device(POINT{r.left, r.top});
        SDL_Window* sdl = SDL_CreateWindow(title ? title : "", at.x, at.y, w, h, flags);
        detail::InstallLostDisplayHandler(OnLostDisplay);  // again, in case SDL put its own in place
        if (!sdl) return 0;
        int id = static_cast<int>(SDL_GetWindowID(sdl));
        Win& win = m_windows[id];
        win.sdl = sdl;
        win.surface = surface;
        win.pos = at;
        win.role = role;
        win.popup = popup;
        return id;
    });
}

void SdlBackend::DestroyWindow(int window) {
    Win* w = Find(window);
    if (!w) return;
    SDL_Window* sdl = w->sdl;
    m_windows.erase(window);
    Guarded([&] { SDL_DestroyWindow(sdl); });
}

void SdlBackend::MoveWindow(int window, RECT r, HBITMAP surface) {
    Win* w = Find(window);
    if (!w) return;
    w->surface = surface;
    Guarded([&] {
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        int nw = std::max<int>(1, r.right - r.left) * m_scale, nh = std::max<int>(1, r.bottom - r.top) * m_scale;
        if (cw != nw || ch != nh) SDL_SetWindowSize(w->sdl, nw, nh);
        // The logical place it already has leaves the device place alone.
        const POINT now = Logical(w->pos);
        if (now.x != r.left || now.y != r.top) {
            w->pos = Device(POINT{r.left, r.top});
            w->requested.push_back(w->pos);
            if (w->requested.size() > 64) w->requested.pop_front();
            SDL_SetWindowPosition(w->sdl, w->pos.x, w->pos.y);
        }
    });
}

// A round trip to the X server; popup menus are left alone (no window
// manager moves them).
bool SdlBackend::PollPlace(int window, POINT& topLeft) {
    Win* w = Find(window);
    if (!w || !w->visible || w->popup) return false;
    return Guarded(false, [&] {
        int x = 0, y = 0;
        if (!detail::WindowOrigin(w->sdl, x, y) || !Placed(*w, POINT{x, y})) return false;
        topLeft = Logical(w->pos);
        return true;
    });
}

void SdlBackend::ShowWindow(int window, bool show) {
    Win* w = Find(window);
    if (!w) return;
    const bool wasVisible = w->visible;
    w->visible = show;
    Guarded([&] {
        if (!show) {
            SDL_HideWindow(w->sdl);
            return;
        }
        SDL_Window* focused = SDL_GetKeyboardFocus();
        if (!wasVisible) {
            Win* owner = Find(w->role.owner);
            detail::DescribeWindow(w->sdl, owner ? owner->sdl : nullptr, w->role, m_class.c_str());
        }
        SDL_ShowWindow(w->sdl);
        // Some window managers place a window where they like when it is mapped.
        SDL_SetWindowPosition(w->sdl, w->pos.x, w->pos.y);
        if (w->surface) {
            gdi::DirtyRects whole;
            whole.Add(RECT{0, 0, w->surface->width, w->surface->height});
            CopyToWindow(*w, w->surface, whole);
        }
        // A popup menu does not take the keyboard focus from its window: the
        // window system hands it the keys, and the desktop would not give the
        // focus back once the popup is gone.
        if (w->popup && focused && focused != w->sdl) SDL_SetWindowInputFocus(focused);
    });
}

void SdlBackend::SetTitle(int window, const char* title) {
    Win* w = Find(window);
    if (!w) return;
    Guarded([&] { SDL_SetWindowTitle(w->sdl, title ? title : ""); });
}

void SdlBackend::SetIcon(int window, const gdi::BitmapObject* image) {
    Win* w = Find(window);
    if (!w || !image || image->width <= 0 || image->height <= 0) return;
    Guarded([&] {
        // Icon pixels are 0xAABBGGRR: coverage on top of a COLORREF.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<COLORREF*>(image->bits.data()), image->width,
                                               image->height, 32, image->width * 4, SDL_PIXELFORMAT_ABGR8888);
        if (!s) return;
        SDL_SetWindowIcon(w->sdl, s);
        SDL_FreeSurface(s);
    });
}

// Copies the parts of the surface into the window, in one update.
void SdlBackend::CopyToWindow(Win& w, HBITMAP surface, const gdi::DirtyRects& parts) {
    SDL_Surface* out = SDL_GetWindowSurface(w.sdl);
    if (!out) return;
    SDL_Rect rects[gdi::DirtyRects::kMax];
    int n = 0;
    if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
    const Uint32 fmt = out->format->format;
    for (RECT r : parts) {
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>({r.right, surface->width, out->w});
        r.bottom = std::min<LONG>({r.bottom, surface->height, out->h});
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
            for (int y = r.top; y < r.bottom; ++y) {
                const COLORREF* src = surface->row(y) + r.left;
                auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch) + r.left;
                for (int x = 0, width = r.right - r.left; x < width; ++x) dst[x] = SwapRB(src[x]);
            }
        } else {
            SDL_ConvertPixels(
                r.right - r.left, r.bottom - r.top, SDL_PIXELFORMAT_BGR888, surface->row(r.top) + r.left,
                surface->width * 4, fmt,
                static_cast<Uint8*>(out->pixels) + r.top * out->pitch + r.left * out->format->BytesPerPixel,
                out->pitch);
        }
        rects[n++] = SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    if (n > 0) SDL_UpdateWindowSurfaceRects(w.sdl, rects, n);
}

void SdlBackend::Present(int window, HBITMAP surface) {
    Win* w = Find(window);
    if (!w || !surface) return;
    const gdi::DirtyRects parts = gdi::DirtyParts(*surface);
    gdi::ClearDirty(surface);
    if (!w->visible || parts.Empty()) return;
    w->surface = surface;
    for (const RECT& r : parts) w->pending.Add(r);
    // A fast timer repaints far more often than a screen shows frames.
    const double now = NowMs();
    if (now >= w->nextCopy) FlushPending(now, false);
}

// Copies what is pending to the windows whose frame time has come (or to
// all of them).
void SdlBackend::FlushPending(double now, bool all) {
    // Not a structured binding: clang 14 (the fuzzing build) cannot capture one.
    for (auto& entry : m_windows) {
        auto& w = entry.second;
        if (w.pending.Empty() || !w.surface) continue;
        if (!all && now < w.nextCopy) continue;
        const gdi::DirtyRects d = w.pending;
        w.pending.Clear();
        w.nextCopy = std::max(w.nextCopy + m_frameMs, now + m_frameMs * (1.0 - kFrameSlack));
        if (w.visible) Guarded([&] { CopyToWindow(w, w.surface, d); });
    }
}

double SdlBackend::NextFlush() const {
    double next = -1;
    for (const auto& [id, w] : m_windows)
        if (!w.pending.Empty() && (next < 0 || w.nextCopy < next)) next = w.nextCopy;
    return next;
}

void SdlBackend::RaiseWindow(int window) {
    Win* w = Find(window);
    if (!w || !w->visible) return;
    Guarded([&] {
        SDL_RaiseWindow(w->sdl);
        if (!w->popup) SDL_SetWindowInputFocus(w->sdl);
    });
}

double SdlBackend::FrameRateHz() {
    return Guarded(60.0, [&] {
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 60.0;
        return static_cast<double>(mode.refresh_rate);
    });
}

SIZE SdlBackend::DeviceScreenSize() {
    return Guarded(SIZE{1920 * m_scale, 1080 * m_scale}, [&] {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(0, &r) != 0) return SIZE{1920 * m_scale, 1080 * m_scale};
        return SIZE{r.w, r.h};
    });
}

SIZE SdlBackend::ScreenSize() {
    const SIZE d = DeviceScreenSize();
    return SIZE{d.cx / m_scale, d.cy / m_scale};
}

// Once the display is gone the pointer stays where it was last seen: a tick
// that runs before the program has ended must not record a made-up position.
POINT SdlBackend::CursorPos() {
    m_cursor = Guarded(m_cursor, [&] {
        int x = 0, y = 0;
        if (detail::QueryPointer(x, y)) {
            m_serverPointer = true;
        } else {
            // SDL's own idea is the fallback only while the server has never
            // been asked successfully (it lags behind synthesised pointers).
            if (m_serverPointer || g_displayDead) return m_cursor;
            SDL_GetGlobalMouseState(&x, &y);
        }
        return POINT{x, y};
    });
    return Logical(m_cursor);
}

void SdlBackend::SetCursorPos(POINT p) {
    const POINT d = Device(p);
    Guarded([&] { SDL_WarpMouseGlobal(d.x, d.y); });
}

void SdlBackend::SetCursorShape(CursorShape shape) {
    Guarded([&] {
        SDL_Cursor*& c = m_cursors[shape];
        if (!c) c = SDL_CreateSystemCursor(SystemCursor(shape));
        if (c) SDL_SetCursor(c);
    });
}

void SdlBackend::CaptureMouse(bool capture) {
    Guarded([&] { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); });
}

void SdlBackend::StartTextInput() {
    if (m_textInput) return;
    m_textInput = true;
    Guarded([&] { SDL_StartTextInput(); });
}

void SdlBackend::StopTextInput() {
    if (!m_textInput) return;
    m_textInput = false;
    Guarded([&] { SDL_StopTextInput(); });
}

std::string SdlBackend::GetClipboardText() {
    return Guarded(std::string(), [&] {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        SDL_free(t);
        return s;
    });
}

void SdlBackend::SetClipboardText(const std::string& text) {
    Guarded([&] { SDL_SetClipboardText(text.c_str()); });
}

}  // namespace

// ------------------------------------------------------------------ 4. creation

Backend* CreateSdlBackend(std::string& error, const char* windowClass) {
    // Through X11 always (XWayland on Wayland), where the cursor position is
    // known over every window of ours and SDL's own signal handlers stay out.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Window surfaces straight through Xlib (shared memory images). A texture
    // framebuffer would make SDL re-create each window for OpenGL, losing
    // its place, and needs a GL driver the tool has no use for.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL 2 reads the windows' X11 class from this variable when its video
    // starts.
    if (windowClass && *windowClass) setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 1);
    // Threads SDL starts inherit a mask without the quit signals, so they
    // reach the main thread and interrupt its wait.
    sigset_t quitSignals, old;
    sigemptyset(&quitSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&quitSignals, sig);
    pthread_sigmask(SIG_BLOCK, &quitSignals, &old);
    // Also before SDL starts: SDL keeps the handler it finds and puts it back
    // when it quits, and X errors about windows already gone can still arrive
    // then. Xlib's own handler would end the program on them.
    detail::InstallLostDisplayHandler(OnLostDisplay);
    int rc = SDL_Init(SDL_INIT_VIDEO);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (rc != 0) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    detail::InstallLostDisplayHandler(OnLostDisplay);
    ScaleSources sources = ScaleSourcesFromEnvironment();
    sources.xftDpi = detail::XftDpi();
    std::vector<std::string> complaints;
    const int scale = ChooseScale(sources, complaints);
    for (const std::string& line : complaints) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    auto* b = new SdlBackend(windowClass && *windowClass ? windowClass : program_invocation_short_name, scale);
    b->SetFrameRate();
    SDL_StopTextInput();  // SDL starts with text input on; it follows the focus
    return b;
}

}  // namespace backend
