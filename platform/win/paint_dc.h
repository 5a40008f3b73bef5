// Drawing contexts on a window: CClientDC for drawing at any time, CPaintDC
// for answering WM_PAINT.
#pragma once

#include "../draw/gdi.h"
#include "window.h"

// A context on a window's client area, clipped to what of it is visible. The
// dialog does not clip its children: drawing covers controls too.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Brackets one paint: clipped to the invalid region, which it validates.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    struct {
        RECT rcPaint;
        BOOL fErase;
    } m_ps{};

protected:
    HWND m_hWnd;
};
