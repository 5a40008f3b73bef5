// Static message maps: tables of entries that feed the one dispatch path
// (core/dispatch.cpp). A class declares its map with DECLARE_MESSAGE_MAP and
// fills it between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP.
#pragma once

#include "messages.h"

class CWnd;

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
        using ThisClass [[maybe_unused]] = theClass;                                    \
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
