// The save dialog behind CFileDialog: a modal dialog of the platform with the
// folder it shows, a list of that folder's sub-folders and matching files, a
// name box, a list of filters, Save and Cancel.
//
//   name box, Enter/Save   what the typed text means (file_dialog_model.cpp):
//                            wildcards    list with those masks instead
//                            a folder     show that folder
//                            a file       choose it (asking first when it exists)
//   file list              click: the file's name into the name box
//                          double click or Enter: into a folder, or choose a file
//   "Up"                   the parent folder
//   filter list            the masks of the chosen entry
//
// Sections:
//   1. the list control (folders and files, filters)
//   2. the dialog window
//   3. CFileDialog
#include "platform/win/file_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unistd.h>

#include "platform/win/controls/controls.h"
#include "platform/win/file_dialog_model.h"
#include "platform/win/resource_table.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/message_box.h"
#include "platform/base/platform_text.h"

namespace {

constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;

constexpr int IDC_FOLDER_TEXT = 1090;
constexpr int IDC_UP = 1091;
constexpr int IDC_FILE_LIST = 1120;
constexpr int IDC_TYPE_LIST = 1136;
constexpr int IDC_NAME = 1152;

// ------------------------------------------------------- 1. the list control

// A single-selection list of text rows; folders get a small folder picture.
// Notifies its parent with WM_COMMAND (id | LBN_SELCHANGE << 16) and
// (id | LBN_DBLCLK << 16).
class CListRows : public CWnd {
public:
    struct Row {
        std::string text;
        bool folder = false;
    };

    BOOL Create(const RECT& rect, CWnd* parent, UINT id) {
        const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
        return CreateEx(WS_EX_CLIENTEDGE, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
    }
    void SetRows(std::vector<Row> rows) {
        m_rows = std::move(rows);
        m_sel = -1;
        m_top = 0;
        Invalidate();
    }
    const std::vector<Row>& Rows() const { return m_rows; }
    int GetCurSel() const { return m_sel; }
    void SetCurSel(int sel, bool notify = false) {
        sel = m_rows.empty() ? -1 : std::clamp(sel, 0, static_cast<int>(m_rows.size()) - 1);
        if (sel == m_sel) return;
        m_sel = sel;
        const int visible = VisibleRows();
        if (m_sel >= 0 && m_sel < m_top) m_top = m_sel;
        if (m_sel >= 0 && visible > 0 && m_sel >= m_top + visible) m_top = m_sel - visible + 1;
        Invalidate();
        if (notify) Notify(LBN_SELCHANGE);
    }
    static int RowHeight() { return 18; }

protected:
    int VisibleRows() const {
        CRect rc;
        GetClientRect(&rc);
        return std::max(1, rc.Height() / RowHeight());
    }
    int MaxTop() const { return std::max(0, static_cast<int>(m_rows.size()) - VisibleRows()); }
    bool HasScrollBar() const { return static_cast<int>(m_rows.size()) > VisibleRows(); }
    static constexpr int kScrollBarWidth = 12;

    void Notify(UINT code) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
    }

    void OnPaint() override {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, GetSysColor(COLOR_WINDOW));
        HFONT oldFont = dc.SelectObject(ControlFont(this));
        const bool focused = GetFocus() == this;
        const int width = rc.Width() - (HasScrollBar() ? kScrollBarWidth : 0);
        for (int i = m_top, y = 0; i < static_cast<int>(m_rows.size()) && y < rc.Height();
             ++i, y += RowHeight()) {
            const Row& row = m_rows[i];
            const bool selected = i == m_sel;
            CRect line(0, y, width, y + RowHeight());
            COLORREF back = selected ? (focused ? GetSysColor(COLOR_HIGHLIGHT) : RGB(217, 217, 217))
                                     : GetSysColor(COLOR_WINDOW);
            dc.FillSolidRect(&line, back);
            dc.SetTextColor(selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
            dc.SetBkColor(back);
            int x = 4;
            if (row.folder) {
                // A small folder: tab and body.
                dc.FillSolidRect(x, y + 4, 6, 2, RGB(220, 170, 40));
                dc.FillSolidRect(x, y + 6, 14, 9, RGB(240, 195, 70));
                x += 20;
            }
            dc.SetBkColor(back);  // the folder fill changed it
            CRect textRect(x, y, width - 2, y + RowHeight());
            dc.DrawText(row.text.c_str(), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (HasScrollBar()) {
            CRect bar(width, 0, rc.right, rc.bottom);
            dc.FillSolidRect(&bar, RGB(235, 235, 235));
            const int total = static_cast<int>(m_rows.size());
            const int thumbH = std::max(16, rc.Height() * VisibleRows() / total);
            const int thumbY = MaxTop() ? (rc.Height() - thumbH) * m_top / MaxTop() : 0;
            dc.FillSolidRect(width + 2, thumbY, kScrollBarWidth - 4, thumbH, RGB(160, 160, 160));
        }
        dc.SelectObject(oldFont);
    }

    int RowAt(CPoint p) const {
        if (p.y < 0) return -1;
        int i = m_top + p.y / RowHeight();
        return i < static_cast<int>(m_rows.size()) ? i : -1;
    }

    void OnLButtonDown(UINT, CPoint point) override {
        SetFocus();
        CRect rc;
        GetClientRect(&rc);
        if (HasScrollBar() && point.x >= rc.Width() - kScrollBarWidth) {
            // Page up or down, as a click beside the thumb does.
            const int page = VisibleRows();
            const int thumbMid = MaxTop() ? rc.Height() * m_top / std::max(1, static_cast<int>(m_rows.size())) : 0;
            m_top = std::clamp(m_top + (point.y < thumbMid ? -page : page), 0, MaxTop());
            Invalidate();
            return;
        }
        int row = RowAt(point);
        if (row >= 0) SetCurSel(row, true);
    }
    void OnLButtonDblClk(UINT, CPoint point) override {
        int row = RowAt(point);
        if (row >= 0) {
            SetCurSel(row, true);
            Notify(LBN_DBLCLK);
        }
    }
    void OnKeyDown(UINT ch, UINT, UINT) override {
        const int page = VisibleRows();
        int sel = m_sel;
        switch (ch) {
        case VK_UP: sel = sel < 0 ? 0 : sel - 1; break;
        case VK_DOWN: sel = sel + 1; break;
        case VK_PRIOR: sel -= page; break;
        case VK_NEXT: sel = (sel < 0 ? 0 : sel) + page; break;
        case VK_HOME: sel = 0; break;
        case VK_END: sel = static_cast<int>(m_rows.size()) - 1; break;
        default: return;
        }
        SetCurSel(sel, true);
    }
    void OnSetFocus(CWnd*) override {
        if (m_sel < 0 && !m_rows.empty()) SetCurSel(0, true);
        Invalidate();
    }
    void OnKillFocus(CWnd*) override { Invalidate(); }
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTARROWS; }

    DECLARE_MESSAGE_MAP()

private:
    std::vector<Row> m_rows;
    int m_sel = -1;
    int m_top = 0;
};

BEGIN_MESSAGE_MAP(CListRows, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

// ------------------------------------------------------- 2. the dialog window

// The dialog's own template, in the same dialog units as the program's
// templates; the two black frames mark where its lists go.
using K = win::ControlKind;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kText = kChild | WS_GROUP | SS_LEFT;

// Each row: kind, id, text, x, y, cx, cy, style, resource, no prefix, multi-line.
const win::ControlTemplate kSaveFileControls[] = {
    {K::Static, -1, "저장 위치:", 7, 9, 40, 8, kText, 0, false, false},
    {K::Static, IDC_FOLDER_TEXT, nullptr, 50, 9, 230, 8, kText | SS_NOPREFIX, 0, true, false},
    {K::PushButton, IDC_UP, "위로", 287, 6, 50, 14, kButton, 0, false, false},
    {K::BlackFrame, IDC_FILE_LIST, nullptr, 7, 24, 330, 160, kChild | SS_BLACKFRAME, 0, false, false},
    {K::Static, -1, "파일 이름(&N):", 7, 193, 55, 8, kText, 0, false, false},
    {K::Edit, IDC_NAME, nullptr, 65, 191, 210, 12, kEdit, 0, false, false},
    {K::Static, -1, "파일 형식(&T):", 7, 212, 55, 8, kText, 0, false, false},
    {K::BlackFrame, IDC_TYPE_LIST, nullptr, 65, 210, 210, 26, kChild | SS_BLACKFRAME, 0, false, false},
    {K::DefPushButton, IDOK, "저장(&S)", 282, 190, 55, 14, kDefButton, 0, false, false},
    {K::PushButton, IDCANCEL, "취소", 282, 209, 55, 14, kButton, 0, false, false},
};

const win::DialogTemplate kSaveFileTemplate = {
    30100, "다른 이름으로 저장", 0, 0, 344, 244,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0, "MS Shell Dlg", 9,
    kSaveFileControls, static_cast<int>(std::size(kSaveFileControls))};

class CSaveFileDlg : public CDialog {
public:
    CSaveFileDlg(CWnd* parent, std::string folder, std::string name, std::string defExt,
                 std::vector<filedlg::Filter> filters, int filterIndex, bool overwritePrompt)
        : CDialog(kSaveFileTemplate, parent),
          m_folder(std::move(folder)),
          m_initialName(std::move(name)),
          m_defExt(std::move(defExt)),
          m_filters(std::move(filters)),
          m_filterIndex(filterIndex),
          m_overwritePrompt(overwritePrompt) {}

    std::string m_folder;        // shown now; the chosen folder after IDOK
    std::string m_chosenName;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SpeakTheUsersLanguage();
        m_files.Create(PlaceholderRect(IDC_FILE_LIST), this, IDC_FILE_LIST);
        m_types.Create(PlaceholderRect(IDC_TYPE_LIST), this, IDC_TYPE_LIST);
        m_files.SetFont(GetFont(), FALSE);
        m_types.SetFont(GetFont(), FALSE);

        std::vector<CListRows::Row> types;
        for (const auto& f : m_filters) types.push_back({f.description, false});
        m_types.SetRows(std::move(types));
        if (!m_filters.empty()) {
            m_types.SetCurSel(std::clamp(m_filterIndex, 1, static_cast<int>(m_filters.size())) - 1);
            m_masks = m_filters[m_types.GetCurSel()].masks;
        } else {
            m_masks = {"*"};
        }
        SetDlgItemText(IDC_NAME, m_initialName.c_str());
        ShowFolder(m_folder);

        // The name box has the focus, its text selected.
        if (CWnd* name = GetDlgItem(IDC_NAME)) GotoDlgCtrl(name);
        return FALSE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (id == IDC_UP && code == BN_CLICKED) {
            ShowFolder(filedlg::ParentFolder(m_folder));
            return TRUE;
        }
        if (id == IDC_FILE_LIST) {
            const int sel = m_files.GetCurSel();
            if (sel < 0) return TRUE;
            const auto& row = m_files.Rows()[sel];
            if (code == LBN_SELCHANGE && !row.folder) SetDlgItemText(IDC_NAME, row.text.c_str());
            if (code == LBN_DBLCLK) Activate(row);
            return TRUE;
        }
        if (id == IDC_TYPE_LIST && code == LBN_SELCHANGE) {
            const int sel = m_types.GetCurSel();
            if (sel >= 0 && sel < static_cast<int>(m_filters.size())) {
                m_masks = m_filters[sel].masks;
                Refill();
            }
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    // Save, or Enter anywhere in the dialog.
    void OnOK() override {
        if (GetFocus() == &m_files) {
            const int sel = m_files.GetCurSel();
            if (sel >= 0) {
                Activate(m_files.Rows()[sel]);
                return;
            }
        }
        Confirm(std::string(GetDlgItemText(IDC_NAME)));
    }

private:
    // The template holds the Korean texts; each is shown in the user's
    // language (labels without an id are known by their text).
    void SpeakTheUsersLanguage() {
        using ptext::Id;
        static constexpr Id kTexts[] = {Id::SaveAsTitle,   Id::SaveInLabel, Id::SaveUpButton,    Id::SaveNameLabel,
                                        Id::SaveTypeLabel, Id::SaveButton,  Id::SaveCancelButton};
        auto translate = [](const std::string& text) -> const char* {
            for (Id id : kTexts)
                if (text == ptext::Get(id, ptext::Language::Korean)) return ptext::Get(id);
            return nullptr;
        };
        if (const char* caption = translate(std::string(GetWindowText()))) SetWindowText(caption);
        for (HWND child : m_hWnd->children)
            if (const char* text = translate(child->text); text && child->wnd) child->wnd->SetWindowText(text);
    }

    CRect PlaceholderRect(int id) {
        CRect rc;
        if (CWnd* frame = GetDlgItem(id)) {
            frame->GetWindowRect(&rc);
            ScreenToClient(&rc);
            frame->ShowWindow(SW_HIDE);
            frame->SetDlgCtrlID(0);
        }
        return rc;
    }

    void Activate(const CListRows::Row& row) {
        if (row.folder) ShowFolder(filedlg::JoinPath(m_folder, row.text));
        else Confirm(row.text);
    }

    void ShowFolder(const std::string& folder) {
        std::vector<filedlg::Entry> entries;
        std::string error;
        const std::string normal = filedlg::NormalisePath(folder);
        if (!filedlg::ListFolder(normal, m_masks, entries, error)) {
            MessageBoxOwned(this, (normal + "\n\n" + error).c_str(), ptext::Get(ptext::Id::SaveAsTitle),
                            MB_OK | MB_ICONSTOP);
            if (!m_shownOnce) ShowFolder("/");
            return;
        }
        m_shownOnce = true;
        m_folder = normal;
        SetDlgItemText(IDC_FOLDER_TEXT, m_folder.c_str());
        Fill(entries);
    }

    void Refill() {
        std::vector<filedlg::Entry> entries;
        std::string error;
        if (filedlg::ListFolder(m_folder, m_masks, entries, error)) Fill(entries);
    }

    void Fill(const std::vector<filedlg::Entry>& entries) {
        std::vector<CListRows::Row> rows;
        for (const auto& e : entries) rows.push_back({e.name, e.folder});
        m_files.SetRows(std::move(rows));
    }

    void Confirm(const std::string& typed) {
        filedlg::Decision d = filedlg::Resolve(m_folder, typed, m_defExt);
        switch (d.kind) {
        case filedlg::Decision::Nothing:
            return;
        case filedlg::Decision::SetFilter:
            m_masks = d.masks;
            Refill();
            return;
        case filedlg::Decision::EnterFolder:
            ShowFolder(d.folder);
            SetDlgItemText(IDC_NAME, "");
            return;
        case filedlg::Decision::Error:
            MessageBoxOwned(this, d.message.c_str(), ptext::Get(ptext::Id::SaveAsTitle), MB_OK | MB_ICONEXCLAMATION);
            return;
        case filedlg::Decision::Choose:
            break;
        }
        if (d.exists && m_overwritePrompt) {
            const std::string question = ptext::Fill(ptext::Id::SaveReplaceQuestion, d.name);
            if (MessageBoxOwned(this, question.c_str(), ptext::Get(ptext::Id::SaveAsConfirmTitle),
                                MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
                return;
        }
        m_folder = d.folder;
        m_chosenName = d.name;
        EndDialog(IDOK);
    }

    std::string m_initialName;
    std::string m_defExt;
    std::vector<filedlg::Filter> m_filters;
    int m_filterIndex;
    bool m_overwritePrompt;
    std::vector<std::string> m_masks;
    bool m_shownOnce = false;
    CListRows m_files;
    CListRows m_types;
};

std::string CurrentFolder() {
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

}  // namespace

// --------------------------------------------------------------- 3. CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent, DWORD, BOOL)
    : m_pParentWnd(parent), m_filters(filedlg::ParseFilter(filter)) {
    // Only the save dialog exists; openFileDialog is accepted and not used.
    (void)openFileDialog;
    m_ofn.Flags = flags;
    m_ofn.strDefExt = defExt ? defExt : "";
    m_ofn.strFile = fileName ? fileName : "";
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
    // The dialog never changes the process's current folder.
    std::string start = m_ofn.strInitialDir.empty() ? CurrentFolder() : m_ofn.strInitialDir;
    CSaveFileDlg dlg(m_pParentWnd, start, m_ofn.strFile, m_ofn.strDefExt, m_filters,
                     static_cast<int>(m_ofn.nFilterIndex), (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0);
    if (dlg.DoModal() != IDOK) return IDCANCEL;
    m_folder = dlg.m_folder;
    m_name = dlg.m_chosenName;
    m_ofn.strFile = filedlg::JoinPath(m_folder, m_name);
    return IDOK;
}

CString CFileDialog::GetPathName() const { return CString(filedlg::JoinPath(m_folder, m_name)); }
CString CFileDialog::GetFileName() const { return CString(m_name); }
CString CFileDialog::GetFolderPath() const { return CString(m_folder); }
CString CFileDialog::GetFileExt() const {
    size_t dot = m_name.rfind('.');
    return dot == std::string::npos ? CString() : CString(m_name.substr(dot + 1));
}
