// Small services the controls share.
#include "platform/win/controls/controls.h"
#include "platform/win/core/for_toolkit.h"

HFONT ControlFont(const CWnd* wnd) {
    CFont* font = wnd && win::Check(wnd->GetSafeHwnd()) ? wnd->GetFont() : nullptr;
    HGDIOBJ handle = font ? font->GetSafeHandle() : nullptr;
    return handle ? static_cast<HFONT>(handle) : GetSystemFont();
}

bool IsKeyHeld(UINT vkey) { return GetKeyState(static_cast<int>(vkey)) < 0; }

UINT DialogCode(CWnd* wnd) {
    if (!wnd || !win::Check(wnd->GetSafeHwnd())) return 0;
    return static_cast<UINT>(wnd->SendMessage(WM_GETDLGCODE));
}

void MakeMouseTransparent(CWnd* wnd) {
    if (HWND h = win::Check(wnd->GetSafeHwnd())) h->mouseTransparent = true;
}
