// Single-line edit. The text is UTF-8 and lives in the window text; the edit
// keeps the caret, the selection (caret and anchor, byte offsets on code point
// boundaries) and the horizontal scroll.
//
//   keys                 effect
//   Left/Right           move by one character (Ctrl: by word); with a
//                        selection and no Shift, go to its start/end
//   Home/End             to the start/end of the text
//   Shift + any move     extend the selection
//   Backspace/Delete     remove the selection or one character
//   Ctrl+A/C/X/V         select all, copy, cut, paste (desktop clipboard)
//   Ctrl+Ins, Shift+Ins, Shift+Del   copy, paste, cut
//   typed text (WM_CHAR) replaces the selection
//
// The view scrolls so that the caret stays visible.
#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/win/controls/controls.h"

namespace {

constexpr int kMargin = 2;  // pixels between the border and the text, each side

const char* EditClass() {
    static const char* name = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_IBEAM));
    return name;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int NextBoundary(const std::string& s, int i) {
    const int n = static_cast<int>(s.size());
    if (i >= n) return n;
    ++i;
    while (i < n && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

int PrevBoundary(const std::string& s, int i) {
    if (i <= 0) return 0;
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
    return i;
}

int SnapToBoundary(const std::string& s, int i) {
    i = std::clamp(i, 0, static_cast<int>(s.size()));
    while (i > 0 && i < static_cast<int>(s.size()) && IsContinuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

bool IsSpaceAt(const std::string& s, int i) {
    return s[i] == ' ' || s[i] == '\t';
}

// Ctrl+Right: past the rest of this word and the blanks after it.
int NextWord(const std::string& s, int i) {
    const int n = static_cast<int>(s.size());
    while (i < n && !IsSpaceAt(s, i)) i = NextBoundary(s, i);
    while (i < n && IsSpaceAt(s, i)) i = NextBoundary(s, i);
    return i;
}

// Ctrl+Left: back over blanks, then to the start of the word.
int PrevWord(const std::string& s, int i) {
    while (i > 0 && IsSpaceAt(s, PrevBoundary(s, i))) i = PrevBoundary(s, i);
    while (i > 0 && !IsSpaceAt(s, PrevBoundary(s, i))) i = PrevBoundary(s, i);
    return i;
}

std::string EncodeUtf8(UINT cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEdit, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_MESSAGE(EM_GETSEL, OnGetSelMsg)
    ON_MESSAGE(EM_SETSEL, OnSetSelMsg)
    ON_MESSAGE(WM_ENABLE, OnEnable)
END_MESSAGE_MAP()

BOOL CEdit::Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, UINT id) {
    m_bReadOnly = (style & ES_READONLY) != 0;
    return CreateEx(exStyle, EditClass(), "", style | WS_CHILD, rect, parent, id);
}

// ------------------------------------------------------------ text and caret

const std::string& CEdit::Text() {
    // Someone set the window text without WM_SETTEXT reaching us: start over
    // at the beginning as a new text does.
    CString now = GetWindowText();
    if (now.str() != m_text) {
        m_text = now.str();
        m_caret = m_anchor = 0;
        m_scroll = 0;
    }
    return m_text;
}

void CEdit::Store(std::string text, int caret) {
    m_bSettingText = true;
    SetWindowText(text.c_str());
    m_bSettingText = false;
    m_text = std::move(text);
    m_caret = m_anchor = caret;
    ScrollToCaret();
    Invalidate(FALSE);
    Changed();
}

void CEdit::Changed() {
    CWnd* parent = GetParent();
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CEdit::GetSel(int& start, int& end) const {
    start = std::min(m_caret, m_anchor);
    end = std::max(m_caret, m_anchor);
}

void CEdit::SetSel(int start, int end) {
    const std::string& s = Text();
    const int n = static_cast<int>(s.size());
    if (start < 0) {  // -1: no selection, caret stays
        m_anchor = m_caret;
    } else {
        m_anchor = SnapToBoundary(s, start);
        m_caret = end < 0 ? n : SnapToBoundary(s, end);
    }
    ScrollToCaret();
    Invalidate(FALSE);
}

void CEdit::MoveCaret(int to, bool extend) {
    m_caret = to;
    if (!extend) m_anchor = to;
    ScrollToCaret();
    Invalidate(FALSE);
}

void CEdit::ReplaceSel(const char* text) {
    if (m_bReadOnly) return;
    std::string s = Text();
    int start, end;
    GetSel(start, end);
    std::string insert = text ? text : "";
    s.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
    Store(std::move(s), start + static_cast<int>(insert.size()));
}

void CEdit::Copy() {
    int start, end;
    GetSel(start, end);
    if (start == end) return;
    backend::Current().SetClipboardText(Text().substr(start, end - start));
}

void CEdit::Cut() {
    int start, end;
    GetSel(start, end);
    if (start == end || m_bReadOnly) return;
    Copy();
    ReplaceSel("");
}

void CEdit::Paste() {
    std::string clip = backend::Current().GetClipboardText();
    // A single-line edit takes the first line only.
    size_t eol = clip.find_first_of("\r\n");
    if (eol != std::string::npos) clip.resize(eol);
    ReplaceSel(clip.c_str());
}

// ------------------------------------------------------------ measuring

int CEdit::TextWidth(int bytes) {
    if (bytes <= 0) return 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(ControlFont(this));
    SIZE size{};
    dc.GetTextExtentPoint32(m_text.data(), bytes, &size);
    return size.cx;
}

int CEdit::HitTest(int x) {
    const std::string& s = Text();
    const int target = x - kMargin + m_scroll;
    int best = 0;
    int bestDistance = std::abs(target);
    for (int i = 0; i < static_cast<int>(s.size());) {
        i = NextBoundary(s, i);
        int distance = std::abs(TextWidth(i) - target);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void CEdit::ScrollToCaret() {
    CRect rc;
    GetClientRect(&rc);
    const int visible = std::max(1, rc.Width() - 2 * kMargin);
    const int total = TextWidth(static_cast<int>(m_text.size()));
    const int caret = TextWidth(m_caret);
    // No blank space at the right while text is scrolled out at the left;
    // the caret (1 px) must fit, hence the + 1.
    m_scroll = std::min(m_scroll, std::max(0, total - visible + 1));
    if (caret < m_scroll) m_scroll = caret;
    if (caret - m_scroll > visible - 1) m_scroll = caret - visible + 1;
}

// ------------------------------------------------------------ painting

void CEdit::OnPaint() {
    CPaintDC dc(this);
    const std::string& s = Text();
    CRect rc;
    GetClientRect(&rc);
    const bool enabled = IsWindowEnabled();
    const COLORREF background = GetSysColor(enabled && !m_bReadOnly ? COLOR_WINDOW : COLOR_BTNFACE);
    dc.FillSolidRect(&rc, background);

    dc.SelectObject(ControlFont(this));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int y = (rc.Height() - tm.tmHeight) / 2;
    const int x0 = kMargin - m_scroll;
    const bool focused = GetFocus() == this;
    int start, end;
    GetSel(start, end);
    if (!focused) start = end = 0;  // the selection shows only with the focus

    dc.SetBkMode(TRANSPARENT);
    auto drawRun = [&](int from, int to, COLORREF color) {
        if (from >= to) return;
        dc.SetTextColor(color);
        dc.TextOut(x0 + TextWidth(from), y, s.data() + from, to - from);
    };
    const COLORREF text = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    drawRun(0, start, text);
    if (start < end) {
        int left = x0 + TextWidth(start);
        dc.FillSolidRect(left, y, TextWidth(end) - TextWidth(start), tm.tmHeight,
                         GetSysColor(COLOR_HIGHLIGHT));
        drawRun(start, end, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    drawRun(end, static_cast<int>(s.size()), text);

    // Text scrolled into the margins is cut off there.
    dc.FillSolidRect(0, 0, kMargin, rc.Height(), background);
    dc.FillSolidRect(rc.right - kMargin, 0, kMargin, rc.Height(), background);

    if (focused) dc.FillSolidRect(x0 + TextWidth(m_caret), y, 1, tm.tmHeight, GetSysColor(COLOR_WINDOWTEXT));
}

// ------------------------------------------------------------ input

void CEdit::OnKeyDown(UINT ch, UINT, UINT) {
    const std::string& s = Text();
    const int n = static_cast<int>(s.size());
    const bool shift = IsKeyHeld(VK_SHIFT);
    const bool ctrl = IsKeyHeld(VK_CONTROL);
    int start, end;
    GetSel(start, end);
    const bool hasSel = start != end;

    switch (ch) {
    case VK_LEFT:
        if (hasSel && !shift && !ctrl) MoveCaret(start, false);
        else MoveCaret(ctrl ? PrevWord(s, m_caret) : PrevBoundary(s, m_caret), shift);
        break;
    case VK_RIGHT:
        if (hasSel && !shift && !ctrl) MoveCaret(end, false);
        else MoveCaret(ctrl ? NextWord(s, m_caret) : NextBoundary(s, m_caret), shift);
        break;
    case VK_HOME:
        MoveCaret(0, shift);
        break;
    case VK_END:
        MoveCaret(n, shift);
        break;
    case VK_BACK:
        if (m_bReadOnly) break;
        if (!hasSel) m_anchor = PrevBoundary(s, m_caret);
        ReplaceSel("");
        break;
    case VK_DELETE:
        if (shift) {
            Cut();
        } else if (!m_bReadOnly) {
            if (!hasSel) m_anchor = NextBoundary(s, m_caret);
            ReplaceSel("");
        }
        break;
    case VK_INSERT:
        if (ctrl) Copy();
        else if (shift) Paste();
        break;
    case 'A':
        if (ctrl) SetSel(0, -1);
        break;
    case 'C':
        if (ctrl) Copy();
        break;
    case 'X':
        if (ctrl) Cut();
        break;
    case 'V':
        if (ctrl) Paste();
        break;
    default:
        break;
    }
}

void CEdit::OnChar(UINT ch, UINT, UINT) {
    // Control characters arrive as keys (Backspace, Tab, Enter); drop them here.
    if (ch < 0x20 || ch == 0x7F) return;
    ReplaceSel(EncodeUtf8(ch).c_str());
}

void CEdit::OnLButtonDown(UINT flags, CPoint point) {
    if (GetFocus() != this) SetFocus();
    MoveCaret(HitTest(point.x), (flags & MK_SHIFT) != 0);
    SetCapture();
    m_bSelecting = true;
}

void CEdit::OnMouseMove(UINT, CPoint point) {
    if (m_bSelecting) MoveCaret(HitTest(point.x), true);
}

void CEdit::OnLButtonUp(UINT, CPoint) {
    if (!m_bSelecting) return;
    m_bSelecting = false;
    if (GetCapture() == this) ReleaseCapture();
}

LRESULT CEdit::OnCaptureChanged(WPARAM, LPARAM) {
    m_bSelecting = false;
    return 0;
}

void CEdit::OnSetFocus(CWnd*) { Invalidate(FALSE); }

void CEdit::OnKillFocus(CWnd*) {
    m_bSelecting = false;
    Invalidate(FALSE);
}

void CEdit::OnSize(UINT, int, int) { ScrollToCaret(); }

LRESULT CEdit::OnSetText(WPARAM, LPARAM) {
    LRESULT result = Default();
    if (!m_bSettingText) {
        // A new text from outside: caret to the start, nothing selected.
        m_text = GetWindowText().str();
        m_caret = m_anchor = 0;
        m_scroll = 0;
        Invalidate(FALSE);
    }
    return result;
}

LRESULT CEdit::OnGetDlgCode(WPARAM, LPARAM) {
    return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
}

LRESULT CEdit::OnGetSelMsg(WPARAM, LPARAM) {
    int start, end;
    GetSel(start, end);
    return static_cast<LRESULT>(MAKELPARAM(start, end));
}

LRESULT CEdit::OnSetSelMsg(WPARAM wParam, LPARAM lParam) {
    SetSel(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
    return 0;
}

LRESULT CEdit::OnEnable(WPARAM, LPARAM) {
    Invalidate(FALSE);
    return 0;
}
