// The standard controls a dialog is built from, one class per kind:
//
//   CButton     push button and default push button (button.cpp)
//   CEdit       single-line edit (edit.cpp)
//   CStatic     static text and black frame (static_text.cpp)
//   CGroupBox   etched frame with a title (group_box.cpp)
//   CPicture    bitmap or icon picture (picture.cpp)
//
// Each is a child window created with Create(); the dialog makes them from its
// template and keeps them until it is destroyed. Static texts, group boxes and
// pictures are transparent to the mouse: input over them reaches the parent.
#pragma once

#include <string>

#include "platform/win/controls/control_styles.h"
#include "platform/win/paint_dc.h"
#include "platform/win/window.h"

// The font a control draws with: its own, else the system font.
HFONT ControlFont(const CWnd* wnd);

// True while the key is held down (VK_SHIFT, VK_CONTROL, VK_MENU).
bool IsKeyHeld(UINT vkey);

// Does the window handle the keys itself or is it a push button? Asks it with
// WM_GETDLGCODE; null windows answer 0.
UINT DialogCode(CWnd* wnd);
inline bool IsPushButton(CWnd* wnd) {
    return (DialogCode(wnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

class CButton : public CWnd {
public:
    // style: WS_CHILD | WS_VISIBLE | WS_TABSTOP, BS_PUSHBUTTON or
    // BS_DEFPUSHBUTTON, BS_MULTILINE. Rect in the parent's client pixels.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    bool IsDefault() const { return m_bDefault; }
    bool IsPushed() const { return m_bPushed; }
    // Draws the thick default border now: the focused push button, or the
    // dialog's default one while no other push button has the focus.
    bool ShowsDefault() const;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetState(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetState(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetPushed(bool pushed);
    void Notify();  // WM_COMMAND (id | BN_CLICKED << 16) to the parent
    void RepaintDefaultButton();

    bool m_bDefault = false;
    bool m_bMultiline = false;
    bool m_bPushed = false;       // drawn pressed
    bool m_bTracking = false;     // left button held, mouse captured
    bool m_bSpaceDown = false;    // Space held while focused
};

class CEdit : public CWnd {
public:
    // style: WS_CHILD | WS_VISIBLE | WS_TABSTOP, ES_AUTOHSCROLL, ES_READONLY;
    // exStyle WS_EX_CLIENTEDGE for the sunken border.
    BOOL Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, UINT id);

    // Byte offsets into the UTF-8 text; start <= end.
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end);  // end -1: to the end of the text
    int Caret() const { return m_caret; }
    int ScrollOffset() const { return m_scroll; }
    void ReplaceSel(const char* text);
    void Copy();
    void Cut();
    void Paste();

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetSelMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetSelMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    const std::string& Text();               // the window text, in sync
    void Store(std::string text, int caret);  // new text, caret, no selection
    void MoveCaret(int to, bool extend);
    int TextWidth(int bytes);                // width of the first `bytes` bytes
    int HitTest(int x);                      // client x -> nearest caret offset
    void ScrollToCaret();
    void Changed();                          // EN_CHANGE to the parent

    std::string m_text;     // the window text as last seen or set
    int m_caret = 0;        // caret, one end of the selection
    int m_anchor = 0;       // the other end of the selection
    int m_scroll = 0;       // pixels of text scrolled out at the left
    bool m_bSelecting = false;
    bool m_bSettingText = false;
    bool m_bReadOnly = false;
};

class CStatic : public CWnd {
public:
    // style: SS_LEFT (text, "&" underlines unless SS_NOPREFIX) or SS_BLACKFRAME.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent,
                UINT id = static_cast<UINT>(IDC_STATIC));
    // The system colour behind the text (COLOR_BTNFACE unless changed).
    void SetBackground(int sysColor);

protected:
    void OnPaint() override;
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnRedrawOnChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_nBackground = COLOR_BTNFACE;
    DWORD m_dwKind = SS_LEFT;
    bool m_bNoPrefix = false;
};

class CGroupBox : public CWnd {
public:
    // style: WS_CHILD | WS_VISIBLE | BS_GROUPBOX, plus WS_GROUP.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent,
                UINT id = static_cast<UINT>(IDC_STATIC));

protected:
    void OnPaint() override;
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnRedrawOnChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CPicture : public CWnd {
public:
    // style SS_BITMAP: bitmap resource `resourceId`, the window takes the
    // bitmap's size; SS_ICON: icon resource `resourceId` at the standard icon
    // size. The rectangle gives the top-left corner (and the size when the
    // picture cannot be loaded, which leaves the window empty).
    BOOL Create(DWORD style, UINT resourceId, const RECT& rect, CWnd* parent,
                UINT id = static_cast<UINT>(IDC_STATIC));

    HBITMAP GetBitmap() const { return m_bitmap; }
    HICON GetIcon() const { return m_hIcon; }

protected:
    void OnPaint() override;
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_dwKind = SS_BITMAP;
    CBitmap m_bitmap;
    HICON m_hIcon = nullptr;  // shared, never freed
};

// Mouse input over the window goes to its parent as if it were not there.
void MakeMouseTransparent(CWnd* wnd);
