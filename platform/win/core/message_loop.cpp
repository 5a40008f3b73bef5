// The one message loop.
//
// A turn of the loop takes, in this order of priority:
//   posted message  >  backend input  >  WM_PAINT  >  WM_TIMER  >  wait
// Paints and timers are made only when nothing else waits, so at most one
// of each is ever pending. What changed in the surfaces is presented after
// each message once no paint is pending, and always before waiting.
#include "message_loop.h"

#include <algorithm>
#include <cassert>
#include <deque>

#include "../window.h"
#include "dispatch.h"
#include "input.h"
#include "input_state.h"
#include "paint.h"
#include "timers.h"
#include "window_tree.h"

namespace win {

namespace {

struct Loop {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::uint64_t session = 0;  // the backend installation the quit flag belongs to
};

Loop& TheLoop() {
    static auto* loop = new Loop;
    return *loop;
}

void SyncSession() {
    Loop& l = TheLoop();
    const std::uint64_t installation = backend::Installation();
    if (installation != l.session) {
        // A new backend starts a new session: a quit of the last one is over.
        l.session = installation;
        l.quit = false;
        l.quitCode = 0;
    }
}

// Paired calls are checked once the outermost message is done: every
// CPaintDC has been closed.
[[maybe_unused]] bool PaintsBalanced() {
    if (!OutsideDispatch()) return true;
    for (HWND h : LiveWindows())
        if (h->paintDepth != 0) return false;
    return true;
}

void AfterMessage() {
    assert(PaintsBalanced());
    if (!PaintPending()) PresentAll();
}

void DispatchPosted(MSG m) {
    if (!Check(m.hwnd)) return;
    if (PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

}  // namespace

bool Step(bool block) {
    SyncSession();
    Loop& l = TheLoop();
    if (!l.posted.empty()) {
        MSG m = l.posted.front();
        l.posted.pop_front();
        DispatchPosted(m);
        AfterMessage();
        return true;
    }
    backend::Backend& b = backend::Current();
    backend::Event ev;
    if (b.PollEvent(ev)) {
        HandleEvent(ev);
        AfterMessage();
        return true;
    }
    if (PaintNext()) {
        AfterMessage();
        return true;
    }
    if (FireDueTimer()) {
        AfterMessage();
        return true;
    }
    PresentAll();
    if (!block) return false;
    if (b.WaitEvent(NextTimerDue(), ev)) {
        HandleEvent(ev);
        AfterMessage();
    }
    return true;
}

void RunModalLoop(const bool& done) {
    while (!done && !QuitRequested()) Step(true);
}

bool QuitRequested() {
    SyncSession();
    return TheLoop().quit;
}

int QuitCode() { return TheLoop().quitCode; }

void ResetQuit() {
    TheLoop().quit = false;
    TheLoop().quitCode = 0;
}

double Now() { return backend::Current().NowMs(); }

void ForgetPostedTo(const std::vector<HWND>& windows) {
    auto& q = TheLoop().posted;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) {
                               return std::find(windows.begin(), windows.end(), m.hwnd) != windows.end();
                           }),
            q.end());
}

}  // namespace win

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!win::Check(h)) return FALSE;
    win::TheLoop().posted.push_back(MSG{h, message, wParam, lParam, GetTickCount(), win::LastCursorPos()});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    win::SyncSession();
    win::TheLoop().quit = true;
    win::TheLoop().quitCode = exitCode;
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(win::Now())); }

void AfxPumpUntilIdle() {
    backend::Backend& b = backend::Current();
    for (;;) {
        if (win::Step(false)) continue;
        if (!b.AdvancePending()) break;
        backend::Event ev;
        if (b.WaitEvent(win::NextTimerDue(), ev)) {
            win::HandleEvent(ev);
            win::AfterMessage();
        }
    }
}
