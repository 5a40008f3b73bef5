// A window with a strip chart fed by a timer: channel 0 a sine, channel 1 a
// square wave, configured the way the main dialog configures its chart.
// For looking at the chart on a display (or under Xvfb).
#include <cmath>

#include "platform/win/application.h"
#include "platform/win/paint_dc.h"
#include "scope/oscope_ctrl.h"

namespace {

class DemoWnd : public CWnd {
public:
    COScopeCtrl* m_pScope = nullptr;
    int m_nSample = 0;

protected:
    void OnTimer(UINT_PTR) override {
        const double t = m_nSample * 0.08;
        const double v[2] = {0.8 * std::sin(t), (m_nSample / 30) % 2 ? 0.5 : -0.5};
        ++m_nSample;
        if (m_pScope)
            m_pScope->AddSamples(v, true, true, true);
    }
    void OnDestroy() override {
        KillTimer(1);
        delete m_pScope;
        m_pScope = nullptr;
        CWnd::OnDestroy();
        PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DemoWnd, CWnd)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class DemoApp : public CWinApp {
public:
    DemoApp() : CWinApp("scope_demo") {}
    BOOL InitInstance() override {
        DemoWnd* wnd = &m_wnd;
        wnd->CreateEx(0, nullptr, "Strip chart demo",
                      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 720, 330,
                      nullptr, 0);
        m_pMainWnd = wnd;

        auto* scope = new COScopeCtrl;
        scope->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 675, 270), wnd, 1000);
        scope->SetRange(-1.0, 1.0);
        scope->SetYAxisTexts("Value", "", "");
        scope->SetXAxisTexts("Time", "", "");
        scope->SetLegendText("X", 0);
        scope->SetLegendText("Y", 1);
        const COLORREF colors[2] = {RGB(255, 0, 0), RGB(0, 255, 0)};
        for (int i = 0; i < 2; ++i) {
            ScopeChannel& ch = scope->m_pChannels[i];
            ch.crColor = colors[i];
            ch.penTrace.DeleteObject();
            ch.penTrace.CreatePen(PS_SOLID, 0, ch.crColor);
        }
        scope->RebuildGrid(true);
        wnd->m_pScope = scope;
        wnd->SetTimer(1, 50);
        return TRUE;
    }

private:
    DemoWnd m_wnd;
};

DemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
