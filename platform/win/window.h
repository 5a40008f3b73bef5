// CWnd, a window bound to its record in the window system, and the free
// functions of the window system: capture, cursors, metrics, sending and
// posting messages, the clock and the key state.
#pragma once

#include "../base/cstring.h"
#include "../base/exception.h"
#include "../base/types.h"
#include "../draw/gdi.h"
#include "message_map.h"
#include "messages.h"

class CMenu;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();  // destroys the window if it still exists
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    static CWnd* FromHandle(HWND h);

    // Creation. The class name is one registered with AfxRegisterWndClass, or
    // null for the plain class. A child receives WM_CREATE and its first
    // WM_SIZE before CreateEx returns.
    virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName,
                          DWORD style, int x, int y, int width, int height,
                          HWND parent, UINT_PTR idOrMenu, void* param = nullptr);
    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName,
                  DWORD style, const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    virtual BOOL DestroyWindow();

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void PostNcDestroy() {}
    LRESULT Default();  // default handling of the message being dispatched
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Geometry. Window rectangles are in screen pixels, client ones start at (0,0).
    void GetClientRect(LPRECT r) const;
    void GetWindowRect(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // Tree.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    CWnd* GetTopLevelParent() const;

    // State.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE if it was disabled
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    void SetDlgItemText(int id, const char* text);
    CString GetDlgItemText(int id) const;

    // Painting.
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE);  // null: whole client area
    void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
    void UpdateWindow();  // paints now if anything is invalid
    void RedrawWindow() { Invalidate(); UpdateWindow(); }

    // Timers. The same id again restarts the timer with the new period; the
    // period is clamped into 1 .. 2^31-1 ms.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* callback = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Input.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();

    // Menus and icons.
    CMenu* GetSystemMenu(BOOL revert) const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;

    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // Handlers with default behaviour (the default handling of the message).
    virtual int OnCreate(void* createStruct);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnClose();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnSysColorChange();
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);

    // Message map plumbing.
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    friend struct AfxMapAccess;
};

// Free functions of the window system.
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(LPPOINT p);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursor(void* instance, const char* name);
int GetSystemMetrics(int index);
BOOL IsWindow(HWND h);
LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Changes system colours and tells every window (WM_SYSCOLORCHANGE, then a
// repaint), as a change of the desktop's colour scheme would.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);
DWORD GetTickCount();  // milliseconds of the platform clock
// Key state from the input seen so far: negative (high bit set) while the key
// is held. Works for VK_SHIFT, VK_CONTROL, VK_MENU and every other key.
short GetKeyState(int vkey);
// Runs the message loop until nothing is waiting: no input, no paint, no due
// timer, and (headless) no pending Advance. For tests and start-up code that
// work outside a modal loop.
void AfxPumpUntilIdle();

// Registers a window class once and returns its name, which stays valid for
// the life of the process. Throws CResourceException when registration fails.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                HBRUSH background = nullptr, HICON icon = nullptr);
