// The window system: messages, windows with static message maps, timers,
// capture, cursors, paint contexts, dialogs, menus and the application object.
//
// Sections:
//   1. messages and constants
//   2. message maps (macros that build static tables feeding one dispatch path)
//   3. CWnd
//   4. paint and client contexts
//   5. CMenu, icons, cursors, system metrics
//   6. CDialog, data exchange, message boxes
//   7. CWinApp and start-up
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../base/cstring.h"
#include "../base/exception.h"
#include "../base/keys.h"
#include "../base/types.h"
#include "../draw/gdi.h"
#include "resource_table.h"

struct HWND__;  // the window record (windowing/window.cpp)
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// --------------------------------------------------- 1. messages and constants

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;       // wParam: one Unicode code point
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_USER = 0x0400;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_SHELLFONT = 0x48;
constexpr DWORD DS_CENTER = 0x800;

// Class styles.
constexpr UINT CS_VREDRAW = 0x1;
constexpr UINT CS_HREDRAW = 0x2;
constexpr UINT CS_DBLCLKS = 0x8;

// WM_SIZE types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// System commands.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// Menu flags.
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_SEPARATOR = 0x800;

// Command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;

// Button notifications (high word of WM_COMMAND's wParam).
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT EN_CHANGE = 0x0300;

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONSTOP;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Icons.
constexpr int ICON_SMALL = 0;
constexpr int ICON_BIG = 1;

// Cursors (LoadCursor(nullptr, IDC_...)).
#define IDC_ARROW (reinterpret_cast<const char*>(32512))
#define IDC_IBEAM (reinterpret_cast<const char*>(32513))
#define IDC_WAIT (reinterpret_cast<const char*>(32514))
#define IDC_CROSS (reinterpret_cast<const char*>(32515))
#define IDC_SIZEALL (reinterpret_cast<const char*>(32646))
#define IDC_HAND (reinterpret_cast<const char*>(32649))

// One message as the queue holds it.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;   // milliseconds of the platform clock
    POINT pt{};       // cursor in screen pixels when the message was made
};

class CWnd;
class CDataExchange;

// ------------------------------------------------------------ 2. message maps

// Each entry is a thunk that unpacks the parameters and calls the handler.
// The dispatch path walks the class's table, then its base's, and falls back
// to DefWindowProc.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;   // WM_..., or WM_COMMAND for command entries
    UINT nCode;      // notification code for WM_COMMAND entries
    UINT nID;        // control id for WM_COMMAND entries (0: any)
    LRESULT (*pfn)(CWnd* self, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;  \
    friend struct AfxMapAccess;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        using ThisClass = theClass;                                                     \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                               \
            {0, 0, 0, nullptr}};                                                        \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,         \
                                              &_messageEntries[0]};                     \
        return &messageMap;                                                             \
    }

#define AFX_THUNK(body) [](CWnd* w_, WPARAM wp_, LPARAM lp_) -> LRESULT { \
    auto* self_ = static_cast<ThisClass*>(w_); (void)self_; (void)wp_; (void)lp_; body }

#define AFX_PT_FROM_LP CPoint(GET_X_LPARAM(lp_), GET_Y_LPARAM(lp_))

#define ON_WM_CREATE() {WM_CREATE, 0, 0, AFX_THUNK(return self_->OnCreate(reinterpret_cast<void*>(lp_));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, AFX_THUNK(self_->OnDestroy(); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, AFX_THUNK(self_->OnPaint(); return 0;)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, AFX_THUNK(self_->OnSize(static_cast<UINT>(wp_), LOWORD(lp_), HIWORD(lp_)); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, AFX_THUNK(self_->OnTimer(static_cast<UINT_PTR>(wp_)); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, AFX_THUNK(self_->OnClose(); return 0;)},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, AFX_THUNK(self_->OnSysCommand(static_cast<UINT>(wp_), lp_); return 0;)},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, AFX_THUNK(return reinterpret_cast<LRESULT>(self_->OnQueryDragIcon());)},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, AFX_THUNK(self_->OnSysColorChange(); return 0;)},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, AFX_THUNK(self_->OnMouseMove(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, AFX_THUNK(self_->OnLButtonDown(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, AFX_THUNK(self_->OnLButtonUp(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_LBUTTONDBLCLK() {WM_LBUTTONDBLCLK, 0, 0, AFX_THUNK(self_->OnLButtonDblClk(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_RBUTTONDOWN() {WM_RBUTTONDOWN, 0, 0, AFX_THUNK(self_->OnRButtonDown(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_RBUTTONUP() {WM_RBUTTONUP, 0, 0, AFX_THUNK(self_->OnRButtonUp(static_cast<UINT>(wp_), AFX_PT_FROM_LP); return 0;)},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, AFX_THUNK(self_->OnKeyDown(static_cast<UINT>(wp_), 1, 0); return 0;)},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, AFX_THUNK(self_->OnChar(static_cast<UINT>(wp_), 1, 0); return 0;)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, AFX_THUNK(self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wp_))); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, AFX_THUNK(self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wp_))); return 0;)},
// Command handlers: void OnXxx().
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, static_cast<UINT>(id), AFX_THUNK(self_->memberFxn(); return 0;)},
#define ON_BN_CLICKED(id, memberFxn) {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), AFX_THUNK(self_->memberFxn(); return 0;)},
#define ON_MESSAGE(msg, memberFxn) {static_cast<UINT>(msg), 0, 0, AFX_THUNK(return self_->memberFxn(wp_, lp_);)},

// ---------------------------------------------------------------------- 3. CWnd

class CWnd {
public:
    CWnd();
    virtual ~CWnd();  // destroys the window if it still exists
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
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
    class CMenu* GetSystemMenu(BOOL revert) const;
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
CWnd* AfxGetMainWnd();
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

// --------------------------------------------------- 4. paint and client contexts

// A context on a window's client area, clipped to what of it is visible. The
// dialog does not clip its children: drawing covers controls too.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Brackets one paint: clipped to the invalid region, which it validates.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    struct {
        RECT rcPaint;
        BOOL fErase;
    } m_ps{};

protected:
    HWND m_hWnd;
};

// ------------------------------------------- 5. CMenu, icons, cursors, metrics

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;  // 0 for separators
    CString GetMenuString(int pos) const;
    static CMenu* FromHandle(HMENU h);
};

// Loads an icon resource by id (several image sizes; see draw/icon.h).
HICON AfxLoadIcon(UINT id);

// ------------------------------------------ 6. CDialog, data exchange, message boxes

class CDialog : public CWnd {
public:
    // A template of the installed resource table, or one the caller keeps.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const win::DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog in a nested loop that keeps every window's timers going
    // and disables the owner; returns the value given to EndDialog.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK) if it succeeded
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* ctrl);
    // Dialog units of the dialog's template font to client pixels.
    void MapDialogRect(LPRECT rect) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;

protected:
    UINT m_nTemplateId;
    CWnd* m_pParentWnd;
    const win::DialogTemplate* m_pTemplate = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;
    DECLARE_MESSAGE_MAP()

private:
    struct Site;  // the dialog font, its controls and its owner (dialog.cpp)
    std::unique_ptr<Site> m_pSite;
};

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    HWND PrepareEditCtrl(int id);
    [[noreturn]] void Fail();  // focus to the last control, throws CUserException
};

// "%u" on the first 63 characters; refusal: "양의 정수를 입력하십시오."
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// "%lf" on the first 399 characters, shown with "%.*g" and 15 digits;
// refusal: "숫자를 입력하십시오."
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);

// Modal, owned by the active window (or the main window), centred over it.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int MessageBoxOwned(CWnd* owner, const char* text, const char* caption, UINT type);

// ---------------------------------------------------------- 7. CWinApp, start-up

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();  // the application's own loop (when InitInstance returns TRUE)
    void SetRegistryKey(const char* key);
    void OnHelp() {}
    HICON LoadIcon(UINT id) const { return AfxLoadIcon(id); }

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;
    const char* m_pszRegistryKey = nullptr;
};

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL resourceSmartUpdate = FALSE, const char* appName = nullptr)
        : CWinApp(appName), m_bResourceSmartUpdate(resourceSmartUpdate) {}
    BOOL m_bResourceSmartUpdate;
};

CWinApp* AfxGetApp();

constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
BOOL AfxEnableControlContainer();

// Entry point helper: runs the application's InitInstance/ExitInstance with
// the backend chosen from the environment. Returns the process exit code.
int AfxWinMain(int argc, char** argv);
