// Static text (left aligned, word-wrapped, "&" underlines the next letter
// unless SS_NOPREFIX) and the black frame. Both let the mouse through.
#include "platform/win/controls/controls.h"

namespace {

const char* StaticClass() {
    static const char* name = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStatic, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_MESSAGE(WM_SETTEXT, OnRedrawOnChange)
    ON_MESSAGE(WM_ENABLE, OnRedrawOnChange)
END_MESSAGE_MAP()

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_dwKind = style & SS_TYPEMASK;
    m_bNoPrefix = (style & SS_NOPREFIX) != 0;
    if (!CreateEx(0, StaticClass(), text, style | WS_CHILD, rect, parent, id)) return FALSE;
    MakeMouseTransparent(this);
    return TRUE;
}

void CStatic::SetBackground(int sysColor) {
    m_nBackground = sysColor;
    Invalidate();
}

void CStatic::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (m_dwKind == SS_BLACKFRAME) {
        // The frame only: what lies inside belongs to whatever is put there.
        dc.Draw3dRect(&rc, RGB(0, 0, 0), RGB(0, 0, 0));
        return;
    }
    dc.FillSolidRect(&rc, GetSysColor(m_nBackground));
    dc.SelectObject(ControlFont(this));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    dc.DrawText(GetWindowText(), &rc, DT_LEFT | DT_WORDBREAK | (m_bNoPrefix ? DT_NOPREFIX : 0));
}

LRESULT CStatic::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_STATIC; }

LRESULT CStatic::OnRedrawOnChange(WPARAM, LPARAM) {
    LRESULT result = Default();
    Invalidate();
    return result;
}
