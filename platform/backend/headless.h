// The headless backend: everything in memory, a virtual clock, injected input
// and a readable screen. Tests drive a running (possibly modal) window system
// with a script of steps:
//
//   HeadlessBackend hb;            // installs itself, clock at 0, screen 1920x1080
//   hb.Step([&]{ hb.Click(...); }); // runs when the loop is next idle
//   hb.Step([&]{ hb.Advance(500); }); // lets 500 ms of virtual time pass
//   dlg.DoModal();                  // returns when the dialog ends, or the
//                                   // script runs out (then the loop is told to quit)
//
// When the loop waits and no input is queued: if an Advance target is pending,
// the clock jumps to the next deadline (timer) or the target; otherwise the
// next step runs. With no steps left, a Quit event ends every loop.
//
// A scaled display: HeadlessBackend hb(3840, 2160, 2) is a screen of 3840 x
// 2160 device pixels at scale 2. What the test injects and reads (input,
// cursor, window rectangles, pixels) is in device pixels of the screen, as a
// real display has them; the window system above sees logical pixels.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend.h"
#include "virtual_clock.h"

namespace backend {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int screenWidth = 1920, int screenHeight = 1080, int scale = 1);
    ~HeadlessBackend() override;  // uninstalls itself

    // --- script
    void Step(std::function<void()> step);
    // Let `ms` of virtual time pass (timers fire as due) before the next step.
    void Advance(double ms);
    // Outside a modal loop, tests run the loop with AfxPumpUntilIdle() (platform/win/window.h),
    // which also lets a pending Advance pass.
    bool AdvancePending() const override { return m_advanceTarget >= 0; }
    // The program is busy for `ms`: the clock jumps at once, and deadlines
    // passed meanwhile are late (for tests of late and missed timer ticks).
    // A sampling thread sees the jump too: its deadlines on the way are late.
    void Busy(double ms);
    // The machine is suspended for `ms`: every thread stops (a sampling
    // thread in its wait) and the clock, which counts suspended time, moves
    // on; afterwards deadlines passed meanwhile are late by up to `ms`.
    void Suspend(double ms);
    // Only the interface thread is busy for `ms` (a long paint, a handler
    // that blocks): sampling threads take their deadlines on time meanwhile.
    void Stall(double ms) { SetNow(m_now + ms); }
    // The display goes away for sampling threads: their pointer queries fail.
    void LoseSamplingDisplay() { m_clock.LoseDisplay(); }
    // The buttons sampling threads' pointer queries find held (a mask as
    // SamplingSource::QueryPointer gives it).
    void SetSamplingButtons(unsigned buttons) { m_clock.SetButtons(buttons); }
    // Waits, in real time, up to `ms` for another thread's Wake (one not
    // yet taken as an event counts); false when none came. A step that
    // waits so lets the loop take the Wake event right after it.
    bool AwaitWake(double ms);

    // --- input (device pixels of the screen); each queues events
    void MoveCursor(POINT screen);
    void MouseDown(int button);  // at the current cursor position
    void MouseUp(int button);
    void Click(POINT screen, int button = 1);
    void DoubleClick(POINT screen, int button = 1);
    void Key(UINT vkey, UINT modifiers = 0);  // down and up
    void KeyDown(UINT vkey, UINT modifiers = 0);
    void KeyUp(UINT vkey, UINT modifiers = 0);
    void Type(const std::string& utf8);  // text input events
    void RequestClose(int window);
    void RequestQuit();
    // The window manager (or the user through it) puts a window elsewhere:
    // the window moves and a Moved event is queued.
    // `announce`: with a Moved event; without, only PollPlace tells.
    void MoveByWindowManager(int window, POINT topLeft, bool announce = true);

    // --- reading the screen (device pixels)
    POINT CursorPosition() const { return m_cursor; }
    CursorShape Cursor() const { return m_shape; }
    bool MouseCaptured() const { return m_captured; }
    // The pixel at screen coordinates, from the top-most window holding it.
    COLORREF ScreenPixel(int x, int y) const;
    // Writes the screen as a binary PPM (for looking at a failing test).
    bool DumpScreen(const std::string& path) const;
    std::vector<int> Windows() const;  // shown windows, bottom to top
    std::string Title(int window) const;
    RECT WindowRect(int window) const;
    const gdi::BitmapObject* Icon(int window) const;  // as given to SetIcon
    WindowRole Role(int window) const;                 // as given at creation

    // --- Backend
    double NowMs() override { return m_now; }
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
    POINT DeviceOrigin(int window) override;
    SIZE ScreenSize() override { return SIZE{m_width / m_scale, m_height / m_scale}; }
    SIZE DeviceScreenSize() override { return SIZE{m_width, m_height}; }
    POINT CursorPos() override { return Logical(m_cursor); }
    void SetCursorPos(POINT p) override;
    void SetCursorShape(CursorShape shape) override { m_shape = shape; }
    void CaptureMouse(bool capture) override { m_captured = capture; }
    void StartTextInput() override {}
    void StopTextInput() override {}
    std::string GetClipboardText() override { return m_clipboard; }
    void SetClipboardText(const std::string& text) override { m_clipboard = text; }
    // The source follows `followWindow`: its readings give where that window
    // is at each moment, also after a move the window system kept silent about.
    std::unique_ptr<SamplingSource> CreateSamplingSource(int followWindow) override;

private:
    struct Window {
        std::string title;
        RECT rect{};  // device pixels
        HBITMAP surface = nullptr;
        bool visible = true;
        int z = 0;
        std::vector<COLORREF> frame;  // what was presented, rect-sized
        const gdi::BitmapObject* icon = nullptr;
        WindowRole role;
        POINT known{};  // the top-left the window system was last told of
    };
    void Push(Event ev);
    POINT Logical(POINT device) const;  // rounded down
    RECT Device(RECT logical) const;
    void SetNow(double t);  // lets sampling threads take their deadlines on the way

    int m_width, m_height;  // device pixels
    int m_scale;
    double m_now = 0;
    double m_advanceTarget = -1;
    POINT m_cursor{};
    CursorShape m_shape = CursorShape::Arrow;
    bool m_captured = false;
    std::string m_clipboard;
    std::deque<Event> m_events;
    std::deque<std::function<void()>> m_steps;
    std::map<int, Window> m_windows;
    int m_nextId = 1;
    int m_nextZ = 1;
    Backend* m_previous = nullptr;
    bool m_quitSignalSeen = false;
    VirtualClock m_clock;  // the same time, for sampling threads
    std::mutex m_wakeMutex;  // guards m_woken, which other threads set
    std::condition_variable m_wakeCv;
    bool m_woken = false;
    int m_followed = 0;    // the window a sampling source follows
    void PublishFollowed();
};

}  // namespace backend
