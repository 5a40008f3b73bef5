// Push button and default push button.
//
// States of a press:
//   event                 tracking  pushed look           result
//   left down             on        on, mouse captured    focus to the button
//   move out / back in    on        follows the pointer
//   left up inside        off       off, capture released BN_CLICKED to the parent
//   left up outside       off       off, capture released nothing
//   capture lost          off       off                   nothing
//   Space down / up       -         on / off              BN_CLICKED on the up
#include "platform/win/controls/controls.h"

namespace {

const char* ButtonClass() {
    static const char* name = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CButton, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_KEYUP, OnKeyUp)
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_MESSAGE(BM_CLICK, OnClick)
    ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
    ON_MESSAGE(BM_GETSTATE, OnGetState)
    ON_MESSAGE(BM_SETSTATE, OnSetState)
    ON_MESSAGE(WM_ENABLE, OnEnable)
END_MESSAGE_MAP()

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_bDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    m_bMultiline = (style & BS_MULTILINE) != 0;
    return CreateEx(0, ButtonClass(), text, style | WS_CHILD, rect, parent, id);
}

bool CButton::ShowsDefault() const {
    CWnd* focus = GetFocus();
    if (focus == this) return true;
    if (!m_bDefault) return false;
    // Another push button of the same dialog with the focus takes the look.
    return !(focus && focus->GetParent() == GetParent() && IsPushButton(focus));
}

void CButton::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));

    // Frame, outside in: the default border (1 px black), then a raised edge,
    // or a flat shadow line while pushed.
    CRect frame = rc;
    const bool showsDefault = ShowsDefault();
    if (showsDefault) {
        dc.Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
        frame = CRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
    }
    if (m_bPushed) {
        COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
        dc.Draw3dRect(&frame, shadow, shadow);
    } else {
        dc.DrawEdge(&frame, EDGE_RAISED, BF_RECT);
    }

    CRect text(frame.left + 3, frame.top + 2, frame.right - 3, frame.bottom - 2);
    if (m_bPushed) text.OffsetRect(1, 1);
    dc.SelectObject(ControlFont(this));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    CString label = GetWindowText();
    if (m_bMultiline) {
        // Wrap to the width, centre each line, centre the block vertically.
        CRect calc = text;
        dc.DrawText(label, &calc, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
        int top = text.top + (text.Height() - calc.Height()) / 2;
        CRect block(text.left, top, text.right, top + calc.Height());
        dc.DrawText(label, &block, DT_CENTER | DT_WORDBREAK);
    } else {
        dc.DrawText(label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

    if (GetFocus() == this) {
        const int inset = 3;  // just inside the edge: room for a tall line of text
        CRect focus(rc.left + inset, rc.top + inset, rc.right - inset, rc.bottom - inset);
        dc.DrawFocusRect(&focus);
    }
}

void CButton::SetPushed(bool pushed) {
    if (m_bPushed == pushed) return;
    m_bPushed = pushed;
    Invalidate(FALSE);
}

void CButton::Notify() {
    CWnd* parent = GetParent();
    if (!parent) return;
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CButton::OnLButtonDown(UINT, CPoint) {
    if (GetFocus() != this) SetFocus();
    SetCapture();
    m_bTracking = true;
    SetPushed(true);
}

void CButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bTracking) return;
    CRect rc;
    GetClientRect(&rc);
    SetPushed(rc.PtInRect(point));
}

void CButton::OnLButtonUp(UINT, CPoint point) {
    if (!m_bTracking) return;
    m_bTracking = false;
    CRect rc;
    GetClientRect(&rc);
    const bool inside = rc.PtInRect(point);
    SetPushed(false);
    if (GetCapture() == this) ReleaseCapture();
    // Last, because the handler may open a modal loop or end the dialog.
    if (inside) Notify();
}

LRESULT CButton::OnCaptureChanged(WPARAM, LPARAM) {
    if (m_bTracking) {
        m_bTracking = false;
        SetPushed(false);
    }
    return 0;
}

void CButton::OnKeyDown(UINT ch, UINT, UINT) {
    if (ch != VK_SPACE || m_bTracking || m_bSpaceDown) return;
    m_bSpaceDown = true;
    SetPushed(true);
}

LRESULT CButton::OnKeyUp(WPARAM wParam, LPARAM) {
    if (wParam != VK_SPACE || !m_bSpaceDown) return 0;
    m_bSpaceDown = false;
    SetPushed(false);
    Notify();
    return 0;
}

void CButton::RepaintDefaultButton() {
    CWnd* parent = GetParent();
    if (!parent) return;
    LRESULT def = parent->SendMessage(DM_GETDEFID);
    if (HIWORD(static_cast<std::uintptr_t>(def)) != DC_HASDEFID) return;
    CWnd* button = parent->GetDlgItem(LOWORD(static_cast<std::uintptr_t>(def)));
    if (button && button != this) button->Invalidate(FALSE);
}

void CButton::OnSetFocus(CWnd*) {
    Invalidate(FALSE);
    RepaintDefaultButton();
}

void CButton::OnKillFocus(CWnd*) {
    if (m_bSpaceDown) {
        m_bSpaceDown = false;
        SetPushed(false);
    }
    Invalidate(FALSE);
    RepaintDefaultButton();
}

LRESULT CButton::OnGetDlgCode(WPARAM, LPARAM) {
    return DLGC_BUTTON | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CButton::OnClick(WPARAM, LPARAM) {
    if (IsWindowEnabled()) Notify();
    return 0;
}

LRESULT CButton::OnSetStyle(WPARAM wParam, LPARAM lParam) {
    m_bDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (lParam) Invalidate(FALSE);
    return 0;
}

LRESULT CButton::OnGetState(WPARAM, LPARAM) {
    return (m_bPushed ? BST_PUSHED : 0) | (GetFocus() == this ? BST_FOCUS : 0);
}

LRESULT CButton::OnSetState(WPARAM wParam, LPARAM) {
    SetPushed(wParam != 0);
    return 0;
}

LRESULT CButton::OnEnable(WPARAM, LPARAM) {
    Invalidate(FALSE);
    return 0;
}
