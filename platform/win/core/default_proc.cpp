#include "default_proc.h"

#include <algorithm>
#include <cstring>

#include "../../draw/dc.h"
#include "../../draw/icon.h"
#include "../paint_dc.h"
#include "caption_tracking.h"
#include "dispatch.h"
#include "paint.h"
#include "../system_menu.h"
#include "window_lifecycle.h"
#include "window_tree.h"

namespace {

LRESULT EraseBackground(HWND h, HDC dc) {
    const win::WndClass* cls = h->cls;
    if (!dc || !cls || (!cls->background && cls->backgroundSysColor < 0)) return 0;
    RECT r = win::ClientRectOf(h);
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
    if (h->parent && win::Call(h->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    if (!win::Check(h) || reinterpret_cast<HWND>(wParam) != h) return FALSE;
    HCURSOR c = h->cls && h->cls->cursor ? h->cls->cursor : LoadCursor(nullptr, IDC_ARROW);
    SetCursor(c);
    return TRUE;
}

LRESULT SysCommandDefault(HWND h, WPARAM wParam, LPARAM) {
    HWND top = win::TopLevelOf(h);
    switch (static_cast<UINT>(wParam) & 0xFFF0) {
        case SC_CLOSE: win::Call(top, WM_CLOSE, 0, 0); break;
        case SC_KEYMENU: win::TrackSystemMenu(top, win::MenuOpenedBy::Keyboard); break;
        case SC_MOUSEMENU: win::TrackSystemMenu(top, win::MenuOpenedBy::Mouse); break;
        case SC_MOVE: win::TrackMove(top); break;
        default: break;
    }
    return 0;
}

}  // namespace

namespace win {

LRESULT DefaultProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    h = Check(h);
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
            if (wParam == VK_F4) return Call(TopLevelOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
            if (wParam == VK_SPACE) return Call(TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return 0;
        case WM_SETCURSOR: return SetCursorDefault(h, wParam, lParam);
        case WM_SETTEXT: {
            const char* t = reinterpret_cast<const char*>(lParam);
            h->text = t ? t : "";
            if (h->IsTopLevel() && h->backendId) backend::Current().SetTitle(h->backendId, h->text.c_str());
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
                    backend::Current().SetIcon(h->backendId, icon ? gdi::IconImage(icon, 64) : nullptr);
                InvalidateNonClient(h);
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_SYSCOLORCHANGE:
            for (HWND c : std::vector<HWND>(h->children)) Call(c, WM_SYSCOLORCHANGE, wParam, lParam);
            if (Check(h) && h->IsTopLevel()) InvalidateWhole(h);
            return 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(h->cls ? h->cls->icon : nullptr);
        default: return 0;
    }
}

}  // namespace win

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefaultProc(m_hWnd, message, wParam, lParam);
}
