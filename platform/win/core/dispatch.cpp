// The dispatch path: Call, PreTranslate, the static message maps, and the
// CWnd handlers whose default is the default handling of the message.
//
// Sections:
//   1. the stack of messages being dispatched, the error reporter
//   2. Call and PreTranslate
//   3. message maps: CWnd::WindowProc, OnWndMsg, OnCommand
//   4. CWnd handlers that fall back to the default handling
#include "dispatch.h"

#include <cstdio>
#include <new>
#include <vector>

#include "../window.h"
#include "default_proc.h"
#include "input_state.h"
#include "window_tree.h"

// ------------------------- 1. the messages being dispatched, the error reporter

namespace win {

namespace {

std::vector<MSG>& Dispatching() {
    static auto* stack = new std::vector<MSG>;  // innermost last
    return *stack;
}

struct DispatchFrame {
    explicit DispatchFrame(const MSG& m) { Dispatching().push_back(m); }
    ~DispatchFrame() { Dispatching().pop_back(); }
};

ErrorReporter& Reporter() {
    static ErrorReporter reporter = nullptr;
    return reporter;
}

void Report(HWND where, const CString& text) {
    if (ErrorReporter r = Reporter())
        r(where, text);
    else
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.GetString());
}

}  // namespace

const MSG* CurrentMessage() {
    auto& d = Dispatching();
    return d.empty() ? nullptr : &d.back();
}

bool OutsideDispatch() { return Dispatching().empty(); }

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    ErrorReporter before = Reporter();
    Reporter() = reporter;
    return before;
}

// ---------------------------------------------------- 2. Call and PreTranslate

LRESULT Call(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Check(h)) return 0;
    MSG m{h, message, wParam, lParam, static_cast<DWORD>(backend::Current().NowMs()), LastCursorPos()};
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
            // Already put before the user by whoever raised it.
        }
    }
    // Reported once the message is closed, so that a reporter that runs a
    // modal loop does not run it inside the failed handler's frame.
    if (failed) Report(h, error);
    return r;
}

bool PreTranslate(MSG& msg) {
    for (HWND w = Check(msg.hwnd); w; w = w->parent) {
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
        if (handled || !Check(w)) return true;
    }
    return false;
}

}  // namespace win

// ------------------------------------------------------------- 3. message maps

namespace {

const AFX_MSGMAP* BaseOf(const AFX_MSGMAP* m) { return m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr; }

}  // namespace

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

LRESULT CWnd::Default() {
    const MSG* m = win::CurrentMessage();
    if (!m) return 0;
    MSG copy = *m;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return win::Call(m_hWnd, message, wParam, lParam);
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::Call(h, message, wParam, lParam);
}

// -------------------------- 4. CWnd handlers that fall back to the default handling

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
