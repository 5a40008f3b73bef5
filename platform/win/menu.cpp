// Menus: CMenu over a list of items, the system menu of top-level windows,
// and the popup window that shows a menu and tracks the choice.
//
// The popup holds the capture and the keyboard grab while it is open:
//   mouse move        highlights the item under the pointer
//   press outside     dismisses
//   release on item   chooses it (either button)
//   Up / Down         moves the highlight over enabled items, wrapping
//   Enter             chooses the highlighted item
//   Escape, Alt       dismiss
//   a letter          chooses the item whose "&" marks that letter
// A chosen item goes to the window as WM_SYSCOMMAND once the popup is gone.
#include <algorithm>
#include <cctype>

#include "menu.h"

#include "../draw/dc.h"
#include "core/for_toolkit.h"
#include "paint_dc.h"
#include "system_menu.h"
#include "platform/base/platform_text.h"

// --------------------------------------------------------------------- CMenu

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    if (!m_hMenu) return FALSE;
    HMENU__::Item item;
    item.flags = flags;
    item.id = (flags & MF_SEPARATOR) ? 0 : id;
    item.text = (flags & MF_SEPARATOR) || !text ? "" : text;
    m_hMenu->items.push_back(item);
    return TRUE;
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const {
    if (!m_hMenu || pos < 0 || pos >= static_cast<int>(m_hMenu->items.size())) return static_cast<UINT>(-1);
    return static_cast<UINT>(m_hMenu->items[pos].id);
}

CString CMenu::GetMenuString(int pos) const {
    if (!m_hMenu || pos < 0 || pos >= static_cast<int>(m_hMenu->items.size())) return CString();
    return CString(m_hMenu->items[pos].text);
}

CMenu* CMenu::FromHandle(HMENU h) { return h ? h->wrapper : nullptr; }

namespace {

void FillDefault(HMENU__& m) {
    m.items.clear();
    m.items.push_back(HMENU__::Item{MF_STRING, SC_MOVE, ptext::Get(ptext::Id::MenuMove), ""});
    m.items.push_back(HMENU__::Item{MF_STRING, SC_CLOSE, ptext::Get(ptext::Id::MenuClose), "Alt+F4"});
}

HMENU SystemMenuOf(HWND h) {
    if (!win::Check(h) || !h->IsTopLevel() || !(h->style & WS_SYSMENU)) return nullptr;
    if (!h->sysMenuData) {
        h->sysMenuData = std::make_unique<HMENU__>();
        h->sysMenu = std::make_unique<CMenu>();
        h->sysMenu->m_hMenu = h->sysMenuData.get();
        h->sysMenuData->wrapper = h->sysMenu.get();
        FillDefault(*h->sysMenuData);
    }
    return h->sysMenuData.get();
}

}  // namespace

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    HMENU m = SystemMenuOf(m_hWnd);
    if (!m) return nullptr;
    if (revert) {
        FillDefault(*m);
        return nullptr;
    }
    return m->wrapper;
}

// ---------------------------------------------------------------- the popup

namespace {

constexpr int kItemHeight = 24;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 28;
constexpr int kShortcutGap = 40;
constexpr int kTextRight = 20;
constexpr int kMinWidth = 180;

std::string WithoutPrefix(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// The letter marked with "&", upper-cased; 0 when none.
UINT Mnemonic(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&') continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i + 1]);
        return c < 0x80 ? static_cast<UINT>(std::toupper(c)) : 0;
    }
    return 0;
}

class MenuPopup : public CWnd {
public:
    MenuPopup(HMENU menu, bool& done, UINT_PTR& chosen) : m_menu(menu), m_done(done), m_chosen(chosen) {}

    bool Open(HWND owner, win::MenuOpenedBy openedBy);

protected:
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override { Press(point); }
    void OnRButtonDown(UINT flags, CPoint point) override { Press(point); }
    void OnLButtonUp(UINT flags, CPoint point) override { Release(point); }
    void OnRButtonUp(UINT flags, CPoint point) override { Release(point); }
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnDestroy() override { m_done = true; }
    LRESULT OnCaptureChanged(WPARAM, LPARAM) {
        m_done = true;
        return 0;
    }
    LRESULT OnSysKeyDown(WPARAM wParam, LPARAM) {
        OnKeyDown(static_cast<UINT>(wParam), 1, 0);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool Selectable(int i) const {
        const auto& it = m_menu->items[i];
        return !(it.flags & (MF_SEPARATOR | MF_GRAYED));
    }
    int ItemAt(POINT p) const;
    void Select(int i);
    void Choose(int i);
    void Press(CPoint p);
    void Release(CPoint p);
    void Layout(int& width, int& height);

    HMENU m_menu;
    bool& m_done;
    UINT_PTR& m_chosen;
    std::vector<RECT> m_rects;  // client coordinates, one per item
    int m_sel = -1;
};

BEGIN_MESSAGE_MAP(MenuPopup, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDown)
END_MESSAGE_MAP()

void MenuPopup::Layout(int& width, int& height) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    int textW = 0, shortW = 0, y = 0;
    for (const auto& it : m_menu->items) {
        if (it.flags & MF_SEPARATOR) {
            m_rects.push_back(RECT{0, y, 0, y + kSeparatorHeight});
            y += kSeparatorHeight;
            continue;
        }
        textW = std::max<int>(textW, dc.GetTextExtent(CString(WithoutPrefix(it.text))).cx);
        if (!it.shortcut.empty()) shortW = std::max<int>(shortW, dc.GetTextExtent(CString(it.shortcut)).cx);
        m_rects.push_back(RECT{0, y, 0, y + kItemHeight});
        y += kItemHeight;
    }
    width = std::max(kMinWidth, kTextLeft + textW + (shortW ? kShortcutGap + shortW : 0) + kTextRight);
    height = y;
    for (RECT& r : m_rects) r.right = width;
}

bool MenuPopup::Open(HWND owner, win::MenuOpenedBy openedBy) {
    int w = 0, h = 0;
    Layout(w, h);
    w += 2;  // the border
    h += 2;
    POINT at{owner->rect.left + win::kFrameWidth, owner->rect.top + win::kFrameWidth + win::kCaptionHeight};
    SIZE scr = backend::Current().ScreenSize();
    at.x = std::max(0, std::min(static_cast<int>(at.x), static_cast<int>(scr.cx) - w));
    at.y = std::max(0, std::min(static_cast<int>(at.y), static_cast<int>(scr.cy) - h));
    if (!CreateEx(0, nullptr, "", WS_POPUP | WS_BORDER, at.x, at.y, w, h, owner, 0)) return false;
    win::Show(m_hWnd, win::ShowMode::ShowInactive);
    win::SetCaptureTo(m_hWnd);
    win::SetKeyboardGrab(m_hWnd);
    if (openedBy == win::MenuOpenedBy::Keyboard) {
        for (int i = 0; i < static_cast<int>(m_rects.size()); ++i) {
            if (Selectable(i)) {
                Select(i);
                break;
            }
        }
    }
    return true;
}

int MenuPopup::ItemAt(POINT p) const {
    for (int i = 0; i < static_cast<int>(m_rects.size()); ++i)
        if (PtInRect(&m_rects[i], p)) return i;
    return -1;
}

void MenuPopup::Select(int i) {
    if (i == m_sel) return;
    if (m_sel >= 0) InvalidateRect(&m_rects[m_sel], TRUE);
    m_sel = i;
    if (m_sel >= 0) InvalidateRect(&m_rects[m_sel], TRUE);
}

void MenuPopup::Choose(int i) {
    if (i < 0 || !Selectable(i)) return;
    m_chosen = m_menu->items[i].id;
    m_done = true;
}

void MenuPopup::Press(CPoint p) {
    RECT c;
    GetClientRect(&c);
    if (!PtInRect(&c, p)) m_done = true;
}

void MenuPopup::Release(CPoint p) {
    int i = ItemAt(p);
    if (i >= 0) Choose(i);
}

void MenuPopup::OnMouseMove(UINT, CPoint p) {
    int i = ItemAt(p);
    Select(i >= 0 && Selectable(i) ? i : -1);
}

void MenuPopup::OnKeyDown(UINT ch, UINT, UINT) {
    int n = static_cast<int>(m_rects.size());
    switch (ch) {
        case VK_DOWN:
        case VK_UP: {
            int step = ch == VK_DOWN ? 1 : -1;
            int i = m_sel;
            for (int k = 0; k < n; ++k) {
                i = (i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n);
                if (Selectable(i)) {
                    Select(i);
                    break;
                }
            }
            return;
        }
        case VK_RETURN:
            if (m_sel >= 0)
                Choose(m_sel);
            else
                m_done = true;
            return;
        // Alt is not taken as a way out: the desktop repeats a held Alt to a
        // window whose focus changes, which would close a menu opened with
        // Alt+Space at once.
        case VK_ESCAPE: m_done = true; return;
        default: break;
    }
    for (int i = 0; i < n; ++i) {
        if (Selectable(i) && Mnemonic(m_menu->items[i].text) == ch) {
            Choose(i);
            return;
        }
    }
}

void MenuPopup::OnPaint() {
    CPaintDC dc(this);
    RECT c;
    GetClientRect(&c);
    dc.FillSolidRect(&c, GetSysColor(COLOR_WINDOW));
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m_rects.size()); ++i) {
        const auto& it = m_menu->items[i];
        RECT r = m_rects[i];
        if (it.flags & MF_SEPARATOR) {
            int y = (r.top + r.bottom) / 2;
            dc.FillSolidRect(r.left + 4, y, r.right - r.left - 8, 1, GetSysColor(COLOR_3DSHADOW));
            continue;
        }
        bool sel = i == m_sel;
        if (sel) dc.FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
        COLORREF text = (it.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                        : sel                  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                               : GetSysColor(COLOR_WINDOWTEXT);
        dc.SetTextColor(text);
        RECT tr{r.left + kTextLeft, r.top, r.right - kTextRight, r.bottom};
        dc.DrawText(CString(it.text), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!it.shortcut.empty())
            dc.DrawText(CString(it.shortcut), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

}  // namespace

void win::TrackSystemMenu(HWND top, MenuOpenedBy openedBy) {
    top = TopLevelOf(top);
    if (!top || KeyboardGrab() || !(top->style & WS_VISIBLE)) return;
    HMENU menu = SystemMenuOf(top);
    if (!menu || menu->items.empty()) return;
    bool done = false;
    UINT_PTR chosen = 0;
    {
        MenuPopup popup(menu, done, chosen);
        if (!popup.Open(top, openedBy)) return;
        RunModalLoop(done);
        if (KeyboardGrab() == popup.m_hWnd) SetKeyboardGrab(nullptr);
        if (Capture() == popup.m_hWnd) SetCaptureTo(nullptr);
        popup.DestroyWindow();
    }
    if (chosen && Check(top)) Call(top, WM_SYSCOMMAND, chosen, 0);
}
