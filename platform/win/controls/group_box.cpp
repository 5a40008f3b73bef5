// Group box: an etched frame whose top line runs through the middle of the
// title, the title cut into it. It paints only the frame and the title, never
// its inside, where sibling controls lie; it lets the mouse through.
#include <algorithm>

#include "platform/win/controls/controls.h"

namespace {

constexpr int kTitleLeft = 9;  // x of the title
constexpr int kTitleGap = 2;   // cleared line on each side of the title

const char* GroupBoxClass() {
    static const char* name = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupBox, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_MESSAGE(WM_SETTEXT, OnRedrawOnChange)
    ON_MESSAGE(WM_ENABLE, OnRedrawOnChange)
END_MESSAGE_MAP()

BOOL CGroupBox::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, GroupBoxClass(), text, style | WS_CHILD | BS_GROUPBOX, rect, parent, id))
        return FALSE;
    MakeMouseTransparent(this);
    return TRUE;
}

void CGroupBox::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.SelectObject(ControlFont(this));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);

    CRect frame(rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom);
    dc.DrawEdge(&frame, EDGE_ETCHED, BF_RECT);

    CString title = GetWindowText();
    if (title.IsEmpty()) return;
    CRect text(kTitleLeft, 0, rc.right - kTitleLeft, tm.tmHeight);
    dc.DrawText(title, &text, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    text.right = std::min<LONG>(text.right, rc.right - kTitleLeft);
    dc.FillSolidRect(text.left - kTitleGap, 0, text.Width() + 2 * kTitleGap, tm.tmHeight,
                     GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    dc.DrawText(title, &text, DT_LEFT | DT_SINGLELINE);
}

LRESULT CGroupBox::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_STATIC; }

LRESULT CGroupBox::OnRedrawOnChange(WPARAM, LPARAM) {
    LRESULT result = Default();
    Invalidate();
    return result;
}
