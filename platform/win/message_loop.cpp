// The one message loop and the one dispatch path.
//
// Sections:
//   1. dispatch: Call, message maps, exceptions raised by handlers
//   2. default handling (DefWindowProc)
//   3. the loop: Step, modal loops, pumping until idle, quit
//   4. CWnd handlers whose default is the default handling
//
// A turn of the loop takes, in this order of priority:
//   posted message  >  backend input  >  WM_PAINT  >  WM_TIMER  >  wait
// Paints and timers are made only when nothing else waits, so at most one
// of each is ever pending. What changed in the surfaces is presented after
// each message once no paint is pending, and always before waiting.
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>

#include "../draw/dc.h"
#include "../draw/icon.h"
#include "window_private.h"

using namespace win::detail;

// ------------------------------------- 1. dispatch: Call, maps, exceptions

namespace {

struct DispatchFrame {
    explicit DispatchFrame(const MSG& m) { S().dispatching.push_back(m); }
    ~DispatchFrame() { S().dispatching.pop_back(); }
};

// An error raised again while its message is still open (a timer failing on
// every tick under the box) is not shown a second time: boxes would otherwise
// pile up, one nested loop inside the other, without end.
void Report(HWND h, const CString& text) {
    static std::vector<std::string> showing;
    if (std::find(showing.begin(), showing.end(), text.str()) != showing.end()) return;
    showing.push_back(text.str());
    CWnd* owner = CWnd::FromHandle(win::TopLevelOf(h));
    MessageBoxOwned(owner, text, AppTitle(), MB_OK | MB_ICONSTOP);
    showing.erase(std::find(showing.begin(), showing.end(), text.str()));
}

const AFX_MSGMAP* BaseOf(const AFX_MSGMAP* m) { return m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr; }

}  // namespace

namespace win::detail {

LRESULT Call(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!win::Check(h)) return 0;
    MSG m{h, message, wParam, lParam, static_cast<DWORD>(win::Now()), S().cursorPos};
    bool failed = false;
    CString error;
    LRESULT r = 0;
    {
        DispatchFrame frame(m);
        try {
            r = h->wnd ? h->wnd->WindowProc(message, wParam, lParam) : DefaultProc(h, message, wParam, lParam);
        } catch (const CException& e) {
            failed = true;
            error = e.GetErrorMessage();
        } catch (const std::bad_alloc&) {
            failed = true;
            error = CMemoryException().GetErrorMessage();
        } catch (const CUserException&) {
            // Already reported to the user by whoever raised it.
        }
    }
    if (failed) Report(h, error);
    return r;
}

bool PreTranslate(MSG& msg) {
    for (HWND w = win::Check(msg.hwnd); w; w = w->parent) {
        CWnd* c = w->wnd;
        if (!c) continue;
        bool handled = false, failed = false;
        CString error;
        try {
            handled = c->PreTranslateMessage(&msg) != FALSE;
        } catch (const CException& e) {
            failed = true;
            error = e.GetErrorMessage();
        } catch (const CUserException&) {
            handled = true;
        }
        if (failed) {
            Report(w, error);
            return true;
        }
        if (handled || !win::Check(w)) return true;
    }
    return false;
}

const char* AppTitle() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName) return app->m_pszAppName;
    return program_invocation_short_name;
}

}  // namespace win::detail

const MSG* win::CurrentMessage() {
    auto& d = S().dispatching;
    return d.empty() ? nullptr : &d.back();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = BaseOf(map)) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage == message) {
                *result = e->pfn(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// Command entries match the control id (0: any) and the notification code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam), code = HIWORD(wParam);
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = BaseOf(map)) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage == WM_COMMAND && e->nCode == code && (e->nID == id || e->nID == 0)) {
                e->pfn(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG* m = win::CurrentMessage();
    if (!m) return 0;
    MSG copy = *m;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Call(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return Call(h, message, wParam, lParam);
}

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!win::Check(h)) return FALSE;
    S().posted.push_back(MSG{h, message, wParam, lParam, GetTickCount(), S().cursorPos});
    return TRUE;
}

// ------------------------------------------------------ 2. default handling

namespace {

LRESULT EraseBackground(HWND h, HDC dc) {
    const win::WndClass* cls = h->cls;
    if (!dc || !cls || (!cls->background && cls->backgroundSysColor < 0)) return 0;
    RECT c = win::ClientInSurface(h);
    RECT r{0, 0, c.right - c.left, c.bottom - c.top};
    CDC cdc;
    cdc.Attach(dc);
    if (cls->background) {
        CBrush brush;
        brush.Attach(cls->background);
        cdc.FillRect(&r, &brush);
        brush.Detach();
    } else {
        COLORREF keep = cdc.GetBkColor();
        cdc.FillSolidRect(&r, GetSysColor(cls->backgroundSysColor));
        cdc.SetBkColor(keep);
    }
    cdc.Detach();
    return 1;
}

LRESULT SetCursorDefault(HWND h, WPARAM wParam, LPARAM lParam) {
    if (h->parent && Call(h->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    if (!win::Check(h) || reinterpret_cast<HWND>(wParam) != h) return FALSE;
    HCURSOR c = h->cls && h->cls->cursor ? h->cls->cursor : LoadCursor(nullptr, IDC_ARROW);
    SetCursor(c);
    return TRUE;
}

LRESULT SysCommandDefault(HWND h, WPARAM wParam, LPARAM) {
    HWND top = win::TopLevelOf(h);
    switch (static_cast<UINT>(wParam) & 0xFFF0) {
        case SC_CLOSE: Call(top, WM_CLOSE, 0, 0); break;
        case SC_KEYMENU: win::TrackSystemMenu(top, true); break;
        case SC_MOUSEMENU: win::TrackSystemMenu(top, false); break;
        case SC_MOVE: TrackMove(top); break;
        default: break;
    }
    return 0;
}

}  // namespace

namespace win::detail {

LRESULT DefaultProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    h = win::Check(h);
    if (!h) return 0;
    switch (message) {
        case WM_PAINT:
            if (h->wnd) {
                CPaintDC dc(h->wnd);
            } else {
                h->invalid = false;
                h->erase = false;
            }
            return 0;
        case WM_ERASEBKGND: return EraseBackground(h, reinterpret_cast<HDC>(wParam));
        case WM_CLOSE: Destroy(h); return 0;
        case WM_SYSCOMMAND: return SysCommandDefault(h, wParam, lParam);
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) return Call(win::TopLevelOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
            if (wParam == VK_SPACE) return Call(win::TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return 0;
        case WM_SETCURSOR: return SetCursorDefault(h, wParam, lParam);
        case WM_SETTEXT: {
            const char* t = reinterpret_cast<const char*>(lParam);
            h->text = t ? t : "";
            if (h->IsTopLevel() && h->backendId) B().SetTitle(h->backendId, h->text.c_str());
            InvalidateWhole(h);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buf = reinterpret_cast<char*>(lParam);
            if (!buf || wParam == 0) return 0;
            size_t n = std::min(h->text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buf, h->text.data(), n);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lParam);
            HICON& slot = wParam == ICON_BIG ? h->iconBig : h->iconSmall;
            HICON old = slot;
            slot = icon;
            if (h->IsTopLevel()) {
                if (wParam == ICON_BIG && h->backendId)
                    B().SetIcon(h->backendId, icon ? gdi::IconImage(icon, 64) : nullptr);
                InvalidateNonClient(h);
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_SYSCOLORCHANGE:
            for (HWND c : std::vector<HWND>(h->children)) Call(c, WM_SYSCOLORCHANGE, wParam, lParam);
            if (win::Check(h) && h->IsTopLevel()) InvalidateWhole(h);
            return 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(h->cls ? h->cls->icon : nullptr);
        case WM_CREATE: return 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------- 3. the loop

namespace {

void SyncSession() {
    auto& s = S();
    backend::Backend* b = backend::Installed();
    if (b != s.session) {
        // A new backend starts a new session: a quit of the last one is over.
        s.session = b;
        s.quit = false;
        s.quitCode = 0;
    }
}

// Paired calls are checked once the outermost message is done: every
// CPaintDC has been closed.
[[maybe_unused]] bool PaintsBalanced() {
    if (!S().dispatching.empty()) return true;
    for (HWND h : S().live)
        if (h->paintDepth != 0) return false;
    return true;
}

void AfterMessage() {
    assert(PaintsBalanced());
    if (!PaintPending()) win::PresentAll();
}

void DispatchPosted(MSG m) {
    if (!win::Check(m.hwnd)) return;
    if (PreTranslate(m)) return;
    Call(m.hwnd, m.message, m.wParam, m.lParam);
}

}  // namespace

bool Step(bool block) {
    SyncSession();
    auto& s = S();
    if (!s.posted.empty()) {
        MSG m = s.posted.front();
        s.posted.pop_front();
        DispatchPosted(m);
        AfterMessage();
        return true;
    }
    backend::Event ev;
    if (B().PollEvent(ev)) {
        HandleEvent(ev);
        AfterMessage();
        return true;
    }
    if (PaintOne()) {
        AfterMessage();
        return true;
    }
    if (FireDueTimer()) {
        AfterMessage();
        return true;
    }
    win::PresentAll();
    if (!block) return false;
    if (B().WaitEvent(NextTimerDue(), ev)) {
        HandleEvent(ev);
        AfterMessage();
    }
    return true;
}

}  // namespace win::detail

void win::RunModalLoop(const bool& done) {
    while (!done && !QuitRequested()) Step(true);
}

bool win::QuitRequested() {
    SyncSession();
    return S().quit;
}

int win::QuitCode() { return S().quitCode; }

void win::ResetQuit() {
    S().quit = false;
    S().quitCode = 0;
}

double win::Now() { return B().NowMs(); }

void PostQuitMessage(int exitCode) {
    SyncSession();
    S().quit = true;
    S().quitCode = exitCode;
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(win::Now())); }

void AfxPumpUntilIdle() {
    for (;;) {
        if (Step(false)) continue;
        if (!B().AdvancePending()) break;
        backend::Event ev;
        if (B().WaitEvent(NextTimerDue(), ev)) {
            HandleEvent(ev);
            AfterMessage();
        }
    }
}

// ------------------------------------ 4. CWnd handlers: the default handling

int CWnd::OnCreate(void*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
