// Where pixels and input really come from and go to. One interface, two
// implementations: SDL2 (a real X11 window per top-level window) and headless
// (in memory, a virtual clock, injected input, for tests). Nothing above this
// interface knows which one runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../base/types.h"
#include "../draw/gdi.h"
#include "pointer_mover.h"
#include "sampling_source.h"

struct HWND__;

namespace backend {

// Scale: the display may have `Scale()` device pixels per logical pixel in
// each direction (a desktop set to 200 %: 2). Everything this interface
// takes and gives is in logical pixels (window rectangles, the screen's
// size, the cursor, input), except where it says device pixels; surfaces
// hold device pixels (their scale is the backend's). Input arrives in device
// pixels and is divided by the scale here, once, rounded down.

// Input as the backend reports it, in screen pixels.
struct Event {
    enum class Type {
        None,
        MouseMove,
        MouseDown,
        MouseUp,
        KeyDown,
        KeyUp,
        Text,          // UTF-8 text typed (layout-aware)
        CloseRequest,  // the window manager asked a window to close
        Quit,          // a signal (SIGINT/SIGTERM/SIGHUP) or the display went away
        Expose,        // a top-level window needs presenting again
        Moved,         // the window manager moved a window; screen = new top-left
        Wake,          // another thread of the program has work for this one (Wake)
    };
    Type type = Type::None;
    int window = 0;         // backend window id (0: none / the screen)
    POINT screen{};         // cursor in screen pixels (logical)
    POINT device{};         // the same in device pixels of the screen
    int button = 0;         // 1 left, 2 middle, 3 right
    int clicks = 1;         // 2 for a double click
    UINT vkey = 0;          // virtual key (VK_*, or 'A'..'Z', '0'..'9')
    UINT modifiers = 0;     // MK_SHIFT | MK_CONTROL, plus kAltModifier
    std::string text;       // Type::Text
    std::uint64_t timeMs = 0;
};
constexpr UINT kAltModifier = 0x100;

enum class CursorShape { Arrow, Cross, IBeam, Wait, SizeAll, Hand };

// What a top-level window is to the desktop's window manager, said once when
// it is created. A dialog (message boxes and the save dialog too) belongs to
// its owner: the window manager keeps it above the owner, leaves it out of
// task bars and, when it is modal, knows that the owner waits for it. A
// popup menu pops up over its owner without becoming a window of its own.
enum class WindowKind { Main, Dialog, PopupMenu };
struct WindowRole {
    WindowKind kind = WindowKind::Main;
    int owner = 0;       // backend id of the window it belongs to (0: none)
    bool modal = false;  // its owner takes no input while it is shown
};

class Backend {
public:
    virtual ~Backend() = default;

    // Milliseconds of the backend's one clock, with fractions for precise
    // timer scheduling: counting time suspended (clock.h) in the SDL backend,
    // virtual in the headless one. Sampling sources read the same clock.
    virtual double NowMs() = 0;
    // Waits until an event is available or the clock reaches deadlineMs
    // (negative: no deadline). Returns true and fills ev when there is one.
    virtual bool WaitEvent(double deadlineMs, Event& ev) = 0;
    // Returns an event if one is already waiting.
    virtual bool PollEvent(Event& ev) = 0;
    // Any thread: ends the interface thread's wait (or its next one) with a
    // Wake event, so that work another thread queued for it is done now.
    // Wakes that come before the event is taken make one event.
    virtual void Wake() = 0;
    // True while the clock is asked to move on by itself before the next input
    // (headless: an Advance still running). A loop that runs until idle waits
    // through it.
    virtual bool AdvancePending() const { return false; }

    // Top-level windows. The surface holds the whole window (frame, caption
    // and client), drawn by the window system; the backend shows it.
    // Windows are created hidden; ShowWindow shows them. A popup menu pops
    // up over the others without taking the keyboard focus from them.
    virtual int CreateWindow(const char* title, RECT screenRect, HBITMAP surface, const WindowRole& role) = 0;
    virtual void DestroyWindow(int window) = 0;
    // Moves or resizes a window. When the window manager or the user moves a
    // window, the backend reports a Moved event with its new place instead,
    // and never moves it back.
    virtual void MoveWindow(int window, RECT screenRect, HBITMAP surface) = 0;
    // Asks where the window is now. True, with its top-left corner, when the
    // window manager or the user has put it elsewhere than the backend knew
    // (a window manager may say so only once a move ends); the place is then
    // taken as the window's own, as with a Moved event.
    virtual bool PollPlace(int window, POINT& topLeft) { return false; }
    virtual void ShowWindow(int window, bool show) = 0;
    virtual void SetTitle(int window, const char* title) = 0;
    virtual void SetIcon(int window, const gdi::BitmapObject* image) = 0;
    // Shows the part of the surface that changed (the surface's dirty rect),
    // then clears it.
    virtual void Present(int window, HBITMAP surface) = 0;
    virtual void RaiseWindow(int window) = 0;

    // Device pixels per logical pixel, 1 to 4; fixed for the backend's life.
    virtual int Scale() const { return 1; }
    // The window's top-left corner in device pixels of the screen, where the
    // backend last knew it (a window manager may put a window at a device
    // pixel that is no whole logical one).
    virtual POINT DeviceOrigin(int window) = 0;

    // Screen and pointer.
    virtual SIZE ScreenSize() = 0;
    virtual SIZE DeviceScreenSize() {
        const SIZE s = ScreenSize();
        return SIZE{s.cx * Scale(), s.cy * Scale()};
    }
    virtual POINT CursorPos() = 0;      // anywhere on the screen
    virtual void SetCursorPos(POINT p) = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;
    virtual void CaptureMouse(bool capture) = 0;  // pointer grab while held

    // Text input and clipboard.
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // --- sampling off the interface thread (sampling_source.h)
    // A clock and pointer source for a thread of its own; null when the
    // backend has none. With `followWindow` (a window of this backend, 0 for
    // none) its pointer readings also give that window's place.
    virtual std::unique_ptr<SamplingSource> CreateSamplingSource(int followWindow = 0) {
        (void)followWindow;
        return nullptr;
    }
    // A mover of the pointer as an input device would move it (the
    // validation's); null, with the reason in `error`, when the backend
    // cannot move it so.
    virtual std::unique_ptr<PointerMover> CreatePointerMover(std::string& error) {
        error = "this backend cannot move the pointer";
        return nullptr;
    }
    // Frames the display shows per second (60 when it does not say).
    virtual double FrameRateHz() { return 60.0; }
};

// The backend in use; set once at start-up (or by a test fixture).
Backend& Current();
void Install(Backend* b);  // takes no ownership
Backend* Installed();      // null when none is installed
// Counts installations: a new one starts a new session of the window system
// (a test's fresh headless screen), even where a backend takes the place in
// memory of the one before.
std::uint64_t Installation();

// SDL2 on X11. Returns null with a message in `error` when no display can
// be opened. `windowClass` is the X11 class of every window (WM_CLASS), by
// which desktops match windows to their desktop entry; null leaves SDL's
// own choice, the executable's name.
// The display's scale is chosen as ChooseScale (scale.h) says, from the
// environment and the root window's Xft.dpi resource.
Backend* CreateSdlBackend(std::string& error, const char* windowClass = nullptr);

// Signals SIGINT, SIGTERM and SIGHUP turn into a Quit event of the backend
// in use (async-signal-safe: a flag and a wake-up pipe).
void InstallQuitSignals();
bool QuitSignalPending();

}  // namespace backend
