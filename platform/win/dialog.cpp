// CDialog: a modal dialog built from a template of the program's resources.
//
// Sections:
//   1. dialog units and the site (font, controls, owner)
//   2. building the window from its template
//   3. DoModal and ending
//   4. default handling: OK, cancel, close, default button
//   5. keyboard: Tab, Enter, Escape; focus moves
//   6. data exchange entry point
#include <algorithm>
#include <cstring>

#include "platform/win/controls/controls.h"
#include "platform/win/application.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/data_exchange.h"
#include "platform/win/dialog.h"
#include "platform/win/resource_table.h"

// ------------------------------------------ 1. dialog units and the site

namespace {

// Dialog units to client pixels with the ratios of the installed resource
// table, rounded half away from zero.
int RoundDiv(long long num, long long den) {
    long long q = (2 * (num < 0 ? -num : num) + den) / (2 * den);
    return static_cast<int>(num < 0 ? -q : q);
}
int DluToPixelsX(int x) {
    const win::DialogUnits u = win::CurrentDialogUnits();
    return RoundDiv(static_cast<long long>(x) * u.pixelsX, u.dluX);
}
int DluToPixelsY(int y) {
    const win::DialogUnits u = win::CurrentDialogUnits();
    return RoundDiv(static_cast<long long>(y) * u.pixelsY, u.dluY);
}

// Template rectangle (x, y, cx, cy in dialog units) to client pixels; each of
// the four numbers is converted on its own.
CRect MapTemplateRect(int x, int y, int cx, int cy) {
    int left = DluToPixelsX(x);
    int top = DluToPixelsY(y);
    return CRect(left, top, left + DluToPixelsX(cx), top + DluToPixelsY(cy));
}

}  // namespace

struct CDialog::Site {
    CFont font;                                  // the template's face and size
    std::vector<std::unique_ptr<CWnd>> controls;  // template order
    HWND owner = nullptr;
    bool ownerDisabled = false;                  // we disabled it; enable it again
    int defId = IDOK;                            // the default push button
};

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nTemplateId(templateId), m_pParentWnd(parent), m_pSite(std::make_unique<Site>()) {}

CDialog::CDialog(const win::DialogTemplate& dialogTemplate, CWnd* parent)
    : m_nTemplateId(dialogTemplate.id), m_pParentWnd(parent), m_pTemplate(&dialogTemplate),
      m_pSite(std::make_unique<Site>()) {}

CDialog::~CDialog() {
    if (win::Check(m_hWnd)) DestroyWindow();
}

void CDialog::MapDialogRect(LPRECT rect) const {
    *rect = MapTemplateRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

// ------------------------------------- 2. building the window from its template

namespace {

// Makes one control of the template; null when its window cannot be made.
std::unique_ptr<CWnd> CreateControl(const win::ControlTemplate& c, CWnd* dialog) {
    const CRect rect = MapTemplateRect(c.x, c.y, c.cx, c.cy);
    const UINT id = static_cast<UINT>(c.id);
    const DWORD style = c.style | WS_CHILD;
    switch (c.kind) {
    case win::ControlKind::DefPushButton:
    case win::ControlKind::PushButton: {
        auto button = std::make_unique<CButton>();
        DWORD kind = c.kind == win::ControlKind::DefPushButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        DWORD bs = (style & ~BS_TYPEMASK) | kind | (c.multiline ? BS_MULTILINE : 0);
        if (button->Create(c.text, bs, rect, dialog, id)) return button;
        break;
    }
    case win::ControlKind::Edit: {
        // A bordered edit in a dialog gets the sunken client edge.
        auto edit = std::make_unique<CEdit>();
        DWORD ex = (style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0;
        if (edit->Create(style & ~WS_BORDER, ex, rect, dialog, id)) return edit;
        break;
    }
    case win::ControlKind::Static:
    case win::ControlKind::BlackFrame: {
        auto text = std::make_unique<CStatic>();
        DWORD ss = style & ~SS_TYPEMASK;
        ss |= c.kind == win::ControlKind::BlackFrame ? SS_BLACKFRAME : (style & SS_TYPEMASK);
        if (c.noPrefix) ss |= SS_NOPREFIX;
        if (text->Create(c.text, ss, rect, dialog, id)) return text;
        break;
    }
    case win::ControlKind::GroupBox: {
        auto group = std::make_unique<CGroupBox>();
        if (group->Create(c.text, style, rect, dialog, id)) return group;
        break;
    }
    case win::ControlKind::Bitmap:
    case win::ControlKind::Icon: {
        auto picture = std::make_unique<CPicture>();
        DWORD kind = c.kind == win::ControlKind::Bitmap ? SS_BITMAP : SS_ICON;
        if (picture->Create((style & ~SS_TYPEMASK) | kind, static_cast<UINT>(c.resourceId), rect,
                            dialog, id))
            return picture;
        break;
    }
    }
    return nullptr;
}

// The font of the template: its face at its point size (96 pixels per inch,
// so 9 points is a character height of 12 pixels).
void CreateTemplateFont(CFont& font, const win::DialogTemplate& t) {
    LOGFONT lf{};
    lf.lfHeight = -RoundDiv(static_cast<long long>(t.pointSize) * 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, t.fontFace ? t.fontFace : "MS Shell Dlg", LF_FACESIZE - 1);
    font.CreateFontIndirect(&lf);
}

// Centre over the owner, or on the screen without one; kept on the screen.
void CenterOver(CWnd& wnd, HWND owner) {
    CRect rc;
    wnd.GetWindowRect(&rc);
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    CRect area(0, 0, screenW, screenH);
    if (owner && win::IsShown(owner) && owner->wnd) owner->wnd->GetWindowRect(&area);
    int x = area.left + (area.Width() - rc.Width()) / 2;
    int y = area.top + (area.Height() - rc.Height()) / 2;
    x = std::max(0, std::min(x, screenW - rc.Width()));
    y = std::max(0, std::min(y, screenH - rc.Height()));
    wnd.MoveWindow(x, y, rc.Width(), rc.Height(), FALSE);
}

CWnd* FirstTabStop(HWND dialog) {
    for (HWND c : dialog->children)
        if ((c->style & WS_TABSTOP) && win::IsShown(c) && win::AcceptsInput(c) && c->wnd) return c->wnd;
    return nullptr;
}

}  // namespace

// ----------------------------------------------------- 3. DoModal and ending

INT_PTR CDialog::DoModal() {
    const win::DialogTemplate* t = m_pTemplate ? m_pTemplate : win::FindDialogTemplate(m_nTemplateId);
    if (!t || win::Check(m_hWnd)) return -1;
    m_bEnded = false;
    m_nModalResult = -1;
    m_pSite = std::make_unique<Site>();
    Site& site = *m_pSite;

    // Owned by the given parent, else by the main window (unless that is us).
    CWnd* ownerWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND owner = ownerWnd && ownerWnd != this ? win::Check(ownerWnd->GetSafeHwnd()) : nullptr;
    if (owner) owner = win::TopLevelOf(owner);
    site.owner = owner;

    // A top-level window, hidden until it is ready, whose client area is the
    // template's size.
    DWORD style = (t->style | WS_POPUP | WS_CAPTION | WS_SYSMENU) & ~(WS_VISIBLE | WS_CHILD);
    DWORD exStyle = t->exStyle | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    const int clientW = DluToPixelsX(t->cx);
    const int clientH = DluToPixelsY(t->cy);
    {
        const win::ModalCreation modal;
        if (!CreateEx(exStyle, nullptr, t->caption, style, 0, 0, clientW, clientH, owner, 0)) return -1;
    }
    const RECT insets = win::NcInsets(m_hWnd);
    MoveWindow(0, 0, clientW + insets.left + insets.right, clientH + insets.top + insets.bottom, FALSE);

    CreateTemplateFont(site.font, *t);
    SetFont(&site.font, FALSE);
    for (int i = 0; i < t->controlCount; ++i) {
        const win::ControlTemplate& c = t->controls[i];
        std::unique_ptr<CWnd> control = CreateControl(c, this);
        if (!control) continue;
        control->SetFont(&site.font, FALSE);
        if (c.kind == win::ControlKind::DefPushButton) site.defId = c.id;
        site.controls.push_back(std::move(control));
    }

    CWnd* first = FirstTabStop(m_hWnd);
    const LRESULT focusFirst =
        SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first ? first->m_hWnd : nullptr), 0);
    if (!win::Check(m_hWnd)) return m_bEnded ? m_nModalResult : IDCANCEL;

    // A template at (0, 0), or one asking for it, is centred; otherwise its
    // position is taken from the owner's client area.
    if ((t->x == 0 && t->y == 0) || (t->style & DS_CENTER)) {
        CenterOver(*this, owner);
    } else {
        POINT origin = owner ? win::ClientOriginOnScreen(owner) : POINT{};
        CRect rc;
        GetWindowRect(&rc);
        MoveWindow(origin.x + DluToPixelsX(t->x), origin.y + DluToPixelsY(t->y), rc.Width(), rc.Height(),
                   FALSE);
    }

    const HWND wasActive = win::ActiveWindow();
    if (owner && owner->wnd) site.ownerDisabled = !owner->wnd->EnableWindow(FALSE);
    ShowWindow(SW_SHOW);
    win::Activate(m_hWnd);
    if (focusFirst) {
        if (CWnd* tabStop = FirstTabStop(m_hWnd)) GotoDlgCtrl(tabStop);
        else SetFocus();
    }

    win::RunModalLoop(m_bEnded);
    if (!m_bEnded) {  // the program is asked to quit: end as cancel
        m_bEnded = true;
        m_nModalResult = IDCANCEL;
    }

    // The owner is enabled before the dialog goes, so that it can take the
    // activation back.
    owner = win::Check(site.owner);
    if (owner && owner->wnd && site.ownerDisabled) owner->wnd->EnableWindow(TRUE);
    if (win::Check(m_hWnd)) DestroyWindow();
    site.controls.clear();
    site.font.DeleteObject();
    // Back to the window that was active before (normally the owner).
    if (HWND back = win::Check(wasActive) ? wasActive : owner) win::Activate(back);
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_bEnded = true;
}

// -------------------------------------- 4. default handling: OK, cancel, close

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    {WM_INITDIALOG, 0, 0, AFX_THUNK(return self_->OnInitDialog();)},
    // A dialog whose window goes away ends its modal loop.
    {WM_NCDESTROY, 0, 0, AFX_THUNK(self_->m_bEnded = true; return self_->Default();)},
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: {
        // The close box and Alt+F4 act as the cancel button.
        CWnd* cancel = GetDlgItem(IDCANCEL);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return 0;
    }
    case DM_GETDEFID:
        return static_cast<LRESULT>(MAKELPARAM(m_pSite->defId, DC_HASDEFID));
    case DM_SETDEFID: {
        const int old = m_pSite->defId;
        m_pSite->defId = static_cast<int>(wParam);
        if (CWnd* b = GetDlgItem(old); b && IsPushButton(b)) b->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (CWnd* b = GetDlgItem(m_pSite->defId); b && IsPushButton(b))
            b->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ------------------------------------------ 5. keyboard: Tab, Enter, Escape

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || !win::Check(m_hWnd)) return FALSE;
    HWND target = win::Check(msg->hwnd);
    if (!target || !win::IsDescendant(target, m_hWnd)) return FALSE;
    CWnd* focus = target != m_hWnd ? target->wnd : nullptr;
    const UINT code = DialogCode(focus);
    if (code & DLGC_WANTALLKEYS) return FALSE;

    switch (msg->wParam) {
    case VK_TAB:
        if ((code & DLGC_WANTTAB) || IsKeyHeld(VK_CONTROL)) return FALSE;
        if (IsKeyHeld(VK_SHIFT)) PrevDlgCtrl();
        else NextDlgCtrl();
        return TRUE;
    case VK_RETURN: {
        // A focused push button is pressed; otherwise the default button.
        int id = m_pSite->defId;
        CWnd* button = GetDlgItem(id);
        if (focus && IsPushButton(focus)) {
            button = focus;
            id = focus->GetDlgCtrlID();
        }
        if (button && !button->IsWindowEnabled()) return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
        return TRUE;
    }
    case VK_ESCAPE: {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        if (cancel && !cancel->IsWindowEnabled()) return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

namespace {

// The next (step +1) or previous (-1) tab stop after the control holding the
// focus, in template order, wrapping around.
CWnd* NextTabStop(HWND dialog, int step) {
    const std::vector<HWND>& kids = dialog->children;
    const int n = static_cast<int>(kids.size());
    if (n == 0) return nullptr;
    // The dialog's child that holds the focus (the focus may be deeper).
    int current = -1;
    for (HWND f = win::Focus(); f && current < 0; f = f->parent) {
        if (f->parent != dialog) continue;
        current = static_cast<int>(std::find(kids.begin(), kids.end(), f) - kids.begin());
    }
    if (current < 0) current = step > 0 ? n - 1 : 0;
    for (int i = 1; i <= n; ++i) {
        HWND c = kids[((current + step * i) % n + n) % n];
        if ((c->style & WS_TABSTOP) && win::IsShown(c) && win::AcceptsInput(c) && c->wnd) return c->wnd;
    }
    return nullptr;
}

}  // namespace

void CDialog::NextDlgCtrl() {
    if (win::Check(m_hWnd)) GotoDlgCtrl(NextTabStop(m_hWnd, +1));
}

void CDialog::PrevDlgCtrl() {
    if (win::Check(m_hWnd)) GotoDlgCtrl(NextTabStop(m_hWnd, -1));
}

void CDialog::GotoDlgCtrl(CWnd* ctrl) {
    if (!ctrl || !win::Check(ctrl->GetSafeHwnd())) return;
    ctrl->SetFocus();
    // An edit reached this way has all of its text selected.
    if (DialogCode(ctrl) & DLGC_HASSETSEL) ctrl->SendMessage(EM_SETSEL, 0, -1);
}

// ------------------------------------------------ 6. data exchange entry point

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}
