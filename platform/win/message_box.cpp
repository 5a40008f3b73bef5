// Message boxes: a small modal window of our own with an icon drawn by code,
// the text wrapped to a sensible width and a row of buttons.
//
//   type          buttons        Escape / close box   letters
//   MB_OK         확인            IDOK
//   MB_OKCANCEL   확인, 취소       IDCANCEL
//   MB_YESNO      예, 아니요       IDNO                 Y, N
//
// Enter presses the focused button, which starts as the default one (the
// first, or the second with MB_DEFBUTTON2). While it is open the owner is
// disabled and the loop keeps every window's timers going; a quit request
// answers as Escape would.
//
// Sections:
//   1. icons drawn by code
//   2. the message box window
//   3. the entry points
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/application.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/message_box.h"
#include "platform/base/platform_text.h"

namespace {

constexpr UINT kButtonMask = 0xF;
constexpr UINT kIconMask = 0xF0;

// ------------------------------------------------- 1. icons drawn by code

constexpr int kIconSize = 32;

struct Rgb {
    double r, g, b;
};

Rgb ToRgb(COLORREF c) { return {double(GetRValue(c)), double(GetGValue(c)), double(GetBValue(c))}; }

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool InCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InRect(double x, double y, double l, double t, double r, double b) {
    return x >= l && x < r && y >= t && y < b;
}

// Edge functions of a triangle with its corners in clockwise order.
bool InTriangle(double x, double y) {
    auto side = [&](double ax, double ay, double bx, double by) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0;
    };
    return side(16, 2, 30.5, 29) && side(30.5, 29, 1.5, 29) && side(1.5, 29, 16, 2);
}

// The colour of the icon at one sub-pixel sample, or false for background.
bool IconSample(UINT icon, double x, double y, Rgb& out) {
    const Rgb red{232, 17, 35}, blue{0, 103, 192}, yellow{255, 185, 0}, white{255, 255, 255},
        black{0, 0, 0};
    switch (icon) {
    case MB_ICONSTOP:
        if (!InCircle(x, y, 16, 16, 15)) return false;
        out = SegmentDistance(x, y, 10.5, 10.5, 21.5, 21.5) < 2.0 ||
                      SegmentDistance(x, y, 21.5, 10.5, 10.5, 21.5) < 2.0
                  ? white
                  : red;
        return true;
    case MB_ICONINFORMATION:
        if (!InCircle(x, y, 16, 16, 15)) return false;
        out = InCircle(x, y, 16, 9, 2.2) || InRect(x, y, 14.2, 13, 17.8, 25) ? white : blue;
        return true;
    case MB_ICONEXCLAMATION:
        if (!InTriangle(x, y)) return false;
        out = InRect(x, y, 14.5, 10, 17.5, 21) || InCircle(x, y, 16, 24.8, 1.8) ? black : yellow;
        return true;
    case MB_ICONQUESTION:  // the "?" is drawn as text afterwards
        if (!InCircle(x, y, 16, 16, 15)) return false;
        out = blue;
        return true;
    default:
        return false;
    }
}

// Draws the icon with 4x4 samples per device pixel over a known background
// colour: on a scaled display its edges are as fine as the device's pixels.
void DrawMessageIcon(CDC& dc, int left, int top, UINT icon, COLORREF background) {
    const Rgb bg = ToRgb(background);
    const int scale = dc.GetScale(), n = kIconSize * scale;
    CBitmap picture;
    if (!picture.CreateBitmap(kIconSize, kIconSize, scale)) return;
    const HBITMAP bits = picture;
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            Rgb sum{0, 0, 0};
            for (int s = 0; s < 16; ++s) {
                Rgb c = bg;
                IconSample(icon, (px + (s % 4 + 0.5) / 4) / scale, (py + (s / 4 + 0.5) / 4) / scale, c);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
            }
            bits->row(py)[px] = RGB(int(sum.r / 16 + 0.5), int(sum.g / 16 + 0.5), int(sum.b / 16 + 0.5));
        }
    }
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HBITMAP oldPicture = memory.SelectObject(&picture);
    dc.BitBlt(left, top, kIconSize, kIconSize, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldPicture);
    if (icon == MB_ICONQUESTION) {
        CFont font;
        font.CreateFont(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
        HFONT old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        CRect box(left, top, left + kIconSize, top + kIconSize);
        dc.DrawText("?", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(old);
    }
}

// ------------------------------------------------ 2. the message box window

struct ButtonSpec {
    int id;
    const char* label;
};

class CMessageBoxWnd : public CWnd {
public:
    CMessageBoxWnd(const char* text, const char* caption, UINT type);
    int Run(HWND owner);

protected:
    void OnPaint() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    static constexpr int kMargin = 20;
    static constexpr int kIconGap = 12;
    static constexpr int kMaxTextWidth = 420;
    static constexpr int kButtonWidth = 88;
    static constexpr int kButtonHeight = 26;
    static constexpr int kButtonGap = 8;
    static constexpr int kStripPadding = 12;

    SIZE Layout();
    void End(int result);
    void FocusButton(int step);
    bool IsOurButton(int id) const;

    std::string m_text;
    std::string m_caption;
    UINT m_icon;
    std::vector<ButtonSpec> m_specs;
    std::vector<std::unique_ptr<CButton>> m_buttons;
    CStatic m_message;
    int m_defaultIndex = 0;
    int m_escapeId = IDOK;
    bool m_bYesNo = false;
    bool m_bDone = false;
    int m_nResult = IDOK;
    CFont m_font;
    CRect m_iconRect;
    CRect m_textRect;
    int m_stripTop = 0;
};

BEGIN_MESSAGE_MAP(CMessageBoxWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CMessageBoxWnd::CMessageBoxWnd(const char* text, const char* caption, UINT type)
    : m_text(text ? text : ""), m_caption(caption ? caption : ""), m_icon(type & kIconMask) {
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        m_specs = {{IDOK, ptext::Get(ptext::Id::ButtonOk)}, {IDCANCEL, ptext::Get(ptext::Id::ButtonCancel)}};
        m_escapeId = IDCANCEL;
        break;
    case MB_YESNO:
        m_specs = {{IDYES, ptext::Get(ptext::Id::ButtonYes)}, {IDNO, ptext::Get(ptext::Id::ButtonNo)}};
        m_escapeId = IDNO;
        m_bYesNo = true;
        break;
    default:
        m_specs = {{IDOK, ptext::Get(ptext::Id::ButtonOk)}};
        m_escapeId = IDOK;
        break;
    }
    if ((type & MB_DEFBUTTON2) && m_specs.size() > 1) m_defaultIndex = 1;
    m_nResult = m_escapeId;
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "MS Shell Dlg", LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&lf);
}

// Places icon, text and buttons; returns the client size.
SIZE CMessageBoxWnd::Layout() {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&m_font);
    // The widest line first; wrap only when it is wider than the limit.
    CRect text(0, 0, 10000, 0);
    dc.DrawText(m_text.c_str(), &text, DT_LEFT | DT_NOPREFIX | DT_CALCRECT);
    if (text.Width() > kMaxTextWidth) {
        text = CRect(0, 0, kMaxTextWidth, 0);
        dc.DrawText(m_text.c_str(), &text, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
    }
    const bool hasIcon = m_icon != 0;
    const int textLeft = kMargin + (hasIcon ? kIconSize + kIconGap : 0);
    const int contentHeight = std::max(hasIcon ? kIconSize : 0, static_cast<int>(text.Height()));
    m_iconRect = CRect(kMargin, kMargin + (contentHeight - kIconSize) / 2,
                       kMargin + kIconSize, kMargin + (contentHeight + kIconSize) / 2);
    const int textTop = kMargin + (contentHeight - text.Height()) / 2;
    m_textRect = CRect(textLeft, textTop, textLeft + text.Width(), textTop + text.Height());

    const int count = static_cast<int>(m_specs.size());
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int width = std::max({textLeft + static_cast<int>(text.Width()) + kMargin,
                                rowWidth + 2 * kMargin, 260});
    m_stripTop = kMargin + contentHeight + kMargin;
    const int height = m_stripTop + kButtonHeight + 2 * kStripPadding;
    return SIZE{width, height};
}

int CMessageBoxWnd::Run(HWND owner) {
    const SIZE client = Layout();
    {
        const win::ModalCreation modal;
        if (!CreateEx(WS_EX_DLGMODALFRAME, nullptr, m_caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                      client.cx, client.cy, owner, 0))
            return m_escapeId;
    }
    SetFont(&m_font, FALSE);
    const RECT insets = win::NcInsets(m_hWnd);
    const int width = client.cx + insets.left + insets.right;
    const int height = client.cy + insets.top + insets.bottom;
    // Centred over the owner (or the screen), kept on the screen.
    CRect area(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (owner && win::IsShown(owner) && owner->wnd) owner->wnd->GetWindowRect(&area);
    int x = area.left + (area.Width() - width) / 2;
    int y = area.top + (area.Height() - height) / 2;
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    MoveWindow(x, y, width, height, FALSE);

    // The text, as a static (id IDC_STATIC) as in any dialog.
    if (m_message.Create(m_text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, m_textRect, this)) {
        m_message.SetFont(&m_font, FALSE);
        m_message.SetBackground(COLOR_WINDOW);
    }

    // Buttons right-aligned in the strip at the bottom.
    const int count = static_cast<int>(m_specs.size());
    int left = client.cx - kMargin - (count * kButtonWidth + (count - 1) * kButtonGap);
    for (int i = 0; i < count; ++i) {
        auto button = std::make_unique<CButton>();
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                      (i == m_defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        CRect rc(left, m_stripTop + kStripPadding, left + kButtonWidth,
                 m_stripTop + kStripPadding + kButtonHeight);
        if (button->Create(m_specs[i].label, style, rc, this, static_cast<UINT>(m_specs[i].id)))
            button->SetFont(&m_font, FALSE);
        m_buttons.push_back(std::move(button));
        left += kButtonWidth + kButtonGap;
    }

    const HWND wasActive = win::ActiveWindow();
    bool ownerDisabled = false;
    if (owner && owner->wnd) ownerDisabled = !owner->wnd->EnableWindow(FALSE);
    ShowWindow(SW_SHOW);
    win::Activate(m_hWnd);
    m_buttons[m_defaultIndex]->SetFocus();

    win::RunModalLoop(m_bDone);  // a quit request leaves m_nResult at the Escape answer

    owner = win::Check(owner);
    if (owner && owner->wnd && ownerDisabled) owner->wnd->EnableWindow(TRUE);
    if (win::Check(m_hWnd)) DestroyWindow();
    m_buttons.clear();
    // Back to the window that was active before (normally the owner; not a
    // disabled owner while a dialog of its own is open over it).
    if (HWND back = win::Check(wasActive) ? wasActive : owner) win::Activate(back);
    return m_nResult;
}

void CMessageBoxWnd::End(int result) {
    m_nResult = result;
    m_bDone = true;
}

bool CMessageBoxWnd::IsOurButton(int id) const {
    return std::any_of(m_specs.begin(), m_specs.end(), [id](const ButtonSpec& s) { return s.id == id; });
}

void CMessageBoxWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const COLORREF face = GetSysColor(COLOR_WINDOW);
    dc.FillSolidRect(0, 0, rc.Width(), m_stripTop, face);
    dc.FillSolidRect(0, m_stripTop, rc.Width(), rc.Height() - m_stripTop, GetSysColor(COLOR_BTNFACE));
    if (m_icon) DrawMessageIcon(dc, m_iconRect.left, m_iconRect.top, m_icon, face);
}

BOOL CMessageBoxWnd::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED || !IsOurButton(id)) return FALSE;
    End(id);
    return TRUE;
}

void CMessageBoxWnd::FocusButton(int step) {
    const int n = static_cast<int>(m_buttons.size());
    int current = m_defaultIndex;
    for (int i = 0; i < n; ++i)
        if (GetFocus() == m_buttons[i].get()) current = i;
    m_buttons[((current + step) % n + n) % n]->SetFocus();
}

BOOL CMessageBoxWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || !win::Check(m_hWnd)) return FALSE;
    HWND target = win::Check(msg->hwnd);
    if (!target || !win::IsDescendant(target, m_hWnd)) return FALSE;
    const bool plain = !IsKeyHeld(VK_CONTROL) && !IsKeyHeld(VK_MENU);
    switch (msg->wParam) {
    case VK_RETURN: {
        int id = m_specs[m_defaultIndex].id;
        CWnd* focus = target->wnd;
        if (focus && focus->GetParent() == this && IsOurButton(focus->GetDlgCtrlID()))
            id = focus->GetDlgCtrlID();
        End(id);
        return TRUE;
    }
    case VK_ESCAPE:
        End(m_escapeId);
        return TRUE;
    case VK_TAB:
        FocusButton(IsKeyHeld(VK_SHIFT) ? -1 : +1);
        return TRUE;
    case VK_LEFT:
    case VK_UP:
        FocusButton(-1);
        return TRUE;
    case VK_RIGHT:
    case VK_DOWN:
        FocusButton(+1);
        return TRUE;
    case 'Y':
        if (!m_bYesNo || !plain) return FALSE;
        End(IDYES);
        return TRUE;
    case 'N':
        if (!m_bYesNo || !plain) return FALSE;
        End(IDNO);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CMessageBoxWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:  // the close box and Alt+F4 answer as Escape does
        End(m_escapeId);
        return 0;
    case DM_GETDEFID:
        return static_cast<LRESULT>(MAKELPARAM(m_specs[m_defaultIndex].id, DC_HASDEFID));
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// The caption of a box that names none: the application's name, else the
// program's.
const char* AppName() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : program_invocation_short_name;
}

}  // namespace

// ---------------------------------------------------------- 3. the entry points

int MessageBoxOwned(CWnd* owner, const char* text, const char* caption, UINT type) {
    HWND ownerWindow = owner ? win::Check(owner->GetSafeHwnd()) : nullptr;
    if (ownerWindow) ownerWindow = win::TopLevelOf(ownerWindow);
    CMessageBoxWnd box(text, caption ? caption : AppName(), type);
    return box.Run(ownerWindow);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    return MessageBoxOwned(this, text, caption, type);
}

int AfxMessageBox(const char* text, UINT type) {
    HWND owner = win::ActiveWindow();
    if (!win::Check(owner)) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? win::Check(main->GetSafeHwnd()) : nullptr;
    }
    return MessageBoxOwned(owner ? owner->wnd : nullptr, text, nullptr, type);
}
