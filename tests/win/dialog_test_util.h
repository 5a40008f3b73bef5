// Helpers for the dialog, control, data exchange and message box tests: a
// headless fixture, screen points of controls, and a dialog on template 102
// with the data exchange of the tool's main dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/win/application.h"
#include "platform/win/controls/controls.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/data_exchange.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

// Each test gets a fresh headless screen (1920 x 1080, clock at 0) and an
// application object (its name captions message boxes; it reports errors
// raised by handlers), with no main window.
class HeadlessTest : public ::testing::Test {
protected:
    backend::HeadlessBackend hb;
    CWinApp app{"quillPath1_v1"};
};

// The centre of a window in screen pixels.
inline POINT CenterOf(const CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The centre of a top-level window's close box in screen pixels.
inline POINT CloseBoxCentre(const CWnd* wnd) {
    const RECT box = win::CloseBoxRect(wnd->m_hWnd);  // in window coordinates
    CRect w;
    wnd->GetWindowRect(&w);
    return POINT{w.left + (box.left + box.right) / 2, w.top + (box.top + box.bottom) / 2};
}

// A control's window rectangle in its parent's client pixels.
inline CRect RectInParent(const CWnd* ctrl) {
    CRect r;
    ctrl->GetWindowRect(&r);
    ctrl->GetParent()->ScreenToClient(&r);
    return r;
}

// The top-level window that has the activation (a message box while one is open).
inline CWnd* ActiveTopLevel() {
    HWND h = win::Check(win::ActiveWindow());
    return h ? h->wnd : nullptr;
}

// What a message box shows: its caption and its text.
struct MessageBoxSeen {
    std::string caption;
    std::string text;
};
inline MessageBoxSeen SeeMessageBox(CWnd* box) {
    MessageBoxSeen seen;
    if (!box) return seen;
    seen.caption = box->GetWindowText().str();
    if (CWnd* text = box->GetDlgItem(IDC_STATIC)) seen.text = text->GetWindowText().str();
    return seen;
}

inline int FocusId() {
    CWnd* f = CWnd::GetFocus();
    return f ? f->GetDlgCtrlID() : 0;
}

// The selection of an edit as (start, end).
inline std::pair<int, int> SelectionOf(CWnd* edit) {
    LRESULT r = edit->SendMessage(EM_GETSEL);
    return {LOWORD(static_cast<std::uintptr_t>(r)), HIWORD(static_cast<std::uintptr_t>(r))};
}

// The main dialog's template with the data exchange of the tool's main
// dialog, and a counter for its origin button.
class ExchangeDlg : public CDialog {
public:
    explicit ExchangeDlg(CWnd* parent = nullptr) : CDialog(102, parent) {}

    UINT m_nPlotPeriod = 50;
    double m_dCursorX = 0.0;
    double m_dCursorY = 0.0;
    CString m_strTargetLocation;
    int m_nGoOriginClicks = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnClickedGoOrigin() { ++m_nGoOriginClicks; }
    DECLARE_MESSAGE_MAP()
};

// A plain top-level window hosting controls outside any dialog; it records
// the commands and left presses that reach it.
class ControlHost : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> m_commands;
    std::vector<CPoint> m_presses;
    int m_nTicks = 0;

    // WM_COMMAND notifications with this code.
    int CountCommands(UINT code) const {
        int n = 0;
        for (auto& c : m_commands)
            if (HIWORD(c.first) == code) ++n;
        return n;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        m_commands.emplace_back(wParam, lParam);
        return TRUE;
    }
    void OnLButtonDown(UINT, CPoint point) override { m_presses.push_back(point); }
    void OnTimer(UINT_PTR) override { ++m_nTicks; }
    DECLARE_MESSAGE_MAP()
};

// A fixture with a shown, active host window at (100, 100), 600 x 300.
class ControlTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Shell Dlg");
        font.CreateFontIndirect(&lf);
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100,
                                  100, 600, 300, nullptr, 0));
        AfxPumpUntilIdle();
    }
    void Pump() { AfxPumpUntilIdle(); }
    // A point of a control's client area in screen pixels.
    static POINT ClientPoint(const CWnd& wnd, int x, int y) {
        POINT p{x, y};
        wnd.ClientToScreen(&p);
        return p;
    }

    CFont font;
    ControlHost host;
};
