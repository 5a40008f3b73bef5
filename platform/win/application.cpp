// The application object, its error reporter, and start-up (AfxWinMain).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "application.h"

#include "core/for_toolkit.h"
#include "message_box.h"
#include "platform/base/platform_text.h"

namespace {

CWinApp* g_app = nullptr;

// The application's reporter for errors raised by handlers: a message box
// with a stop icon over the window's top-level. An error raised again while
// its box is still open (a timer failing on every tick under the box) is not
// shown a second time: boxes would otherwise pile up, one nested loop inside
// the other, without end.
void ReportInMessageBox(HWND where, const CString& text) {
    static auto* showing = new std::vector<std::string>;
    if (std::find(showing->begin(), showing->end(), text.str()) != showing->end()) return;
    showing->push_back(text.str());
    CWnd* owner = CWnd::FromHandle(win::TopLevelOf(where));
    MessageBoxOwned(owner, text, nullptr, MB_OK | MB_ICONSTOP);
    showing->erase(std::find(showing->begin(), showing->end(), text.str()));
}

// The main window going away ends the application's loop.
void QuitWhenMainWindowGoes(HWND h) {
    if (g_app && g_app->m_pMainWnd && g_app->m_pMainWnd->m_hWnd == h) {
        g_app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

std::string& RegistryKey() {
    static auto* s = new std::string;
    return *s;
}

}  // namespace

CWinApp::CWinApp(const char* appName) {
    // Without a name of its own the application is called after the program.
    m_pszAppName = appName ? appName : program_invocation_short_name;
    g_app = this;
    win::SetErrorReporter(&ReportInMessageBox);
    win::SetWindowGoingHook(&QuitWhenMainWindowGoes);
}

CWinApp::~CWinApp() {
    if (g_app != this) return;
    g_app = nullptr;
    win::SetErrorReporter(nullptr);
    win::SetWindowGoingHook(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return win::QuitCode(); }

// Runs until a quit is requested (PostQuitMessage, the main window going
// away, a signal, a lost display), then ends the instance.
int CWinApp::Run() {
    while (!win::QuitRequested()) win::Step(true);
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const char* key) {
    RegistryKey() = key ? key : "";
    m_pszRegistryKey = RegistryKey().c_str();
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

BOOL AfxEnableControlContainer() { return TRUE; }

int AfxWinMain(int argc, char** argv) {
    const char* program = argc > 0 && argv && argv[0] ? argv[0] : program_invocation_short_name;
    std::string error;
    // Windows carry the application's name as their X11 class.
    const char* windowClass = AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr;
    backend::Backend* b = backend::CreateSdlBackend(error, windowClass);
    if (!b) {
        std::fprintf(stderr,
                     "%s: no display could be opened (%s).\n"
                     "Run it in a desktop session, or under Xvfb, for example:\n"
                     "  xvfb-run -s \"-screen 0 1920x1080x24\" %s\n",
                     program, error.c_str(), program);
        return 1;
    }
    backend::Install(b);
    backend::InstallQuitSignals();
    int code = 1;
    if (CWinApp* app = AfxGetApp()) {
        if (app->InitInstance())
            code = app->Run();
        else
            code = app->ExitInstance();
    } else {
        std::fprintf(stderr, "%s: no application object\n", program);
    }
    // Windows still open go now, while the backend is there to take them.
    for (HWND t : win::TopLevels()) win::Destroy(t);
    backend::Install(nullptr);
    delete b;
    return code;
}
