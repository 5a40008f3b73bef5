// Helpers for the window system's own tests: a headless fixture and a probe
// window that logs the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/win/application.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/paint_dc.h"

struct Seen {
    std::string who;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen& o) const {
        return who == o.who && message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.who << ":0x" << std::hex << s.message << std::dec << "(" << s.wParam << "," << s.lParam << ")";
}

// Logs the messages named in `watch` (all when empty) before handling them
// the ordinary way.
class Probe : public CWnd {
public:
    Probe(std::string name, std::vector<Seen>* log, std::set<UINT> watch = {})
        : m_name(std::move(name)), m_log(log), m_watch(std::move(watch)) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (m_log && (m_watch.empty() || m_watch.count(message)))
            m_log->push_back(Seen{m_name, message, wParam, lParam});
        if (m_onMessage) {
            LRESULT r = 0;
            if (m_onMessage(message, wParam, lParam, r)) return r;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // Return true to take the message with result r.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT& r)> m_onMessage;

    bool Create(DWORD style, RECT r, CWnd* parent = nullptr, int id = 0, DWORD exStyle = 0,
                const char* cls = nullptr) {
        return CreateEx(exStyle, cls, m_name.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent ? parent->m_hWnd : nullptr, static_cast<UINT_PTR>(id)) != FALSE;
    }

    std::string m_name;
    std::vector<Seen>* m_log;
    std::set<UINT> m_watch;
};

constexpr DWORD kTopStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

class WindowTest : public ::testing::Test {
protected:
    void Pump() { AfxPumpUntilIdle(); }

    // A point of a window's client area on the screen.
    static POINT OnScreen(const CWnd& w, int x, int y) {
        POINT p{x, y};
        w.ClientToScreen(&p);
        return p;
    }

    backend::HeadlessBackend hb;
};

// The messages of the log with this number, in order.
inline std::vector<Seen> Only(const std::vector<Seen>& log, UINT message) {
    std::vector<Seen> out;
    for (const Seen& s : log)
        if (s.message == message) out.push_back(s);
    return out;
}
