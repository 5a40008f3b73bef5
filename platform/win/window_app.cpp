// The application object, start-up (AfxWinMain) and the platform's
// exceptions.
#include <cstdio>
#include <cstring>
#include <string>

#include "window_private.h"
#include "platform/base/platform_text.h"

namespace {

CWinApp* g_app = nullptr;

std::string& RegistryKey() {
    static auto* s = new std::string;
    return *s;
}

}  // namespace

CWinApp::CWinApp(const char* appName) {
    // Without a name of its own the application is called after the program.
    m_pszAppName = appName ? appName : program_invocation_short_name;
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return win::QuitCode(); }

// Runs until a quit is requested (PostQuitMessage, the main window going
// away, a signal, a lost display), then ends the instance.
int CWinApp::Run() {
    while (!win::QuitRequested()) win::detail::Step(true);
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

CString CResourceException::GetErrorMessage() const { return CString(ptext::Get(ptext::Id::ResourceMissing)); }

CString CMemoryException::GetErrorMessage() const { return CString(ptext::Get(ptext::Id::OutOfMemory)); }

int AfxWinMain(int argc, char** argv) {
    const char* program = argc > 0 && argv && argv[0] ? argv[0] : "quillPath1_v1";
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
    for (HWND t : win::TopLevels()) win::detail::Destroy(t);
    backend::Install(nullptr);
    delete b;
    return code;
}
