// The application object and start-up: AfxWinMain picks the backend, runs
// the application's InitInstance and, when it asks for one, its loop.
#pragma once

#include "resource_load.h"
#include "window.h"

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
// The application's main window, or null.
CWnd* AfxGetMainWnd();

constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
BOOL AfxEnableControlContainer();

// The program's entry: opens the SDL backend (or says why it cannot), runs
// the application's InitInstance and then Run or ExitInstance, and returns
// the process exit code.
int AfxWinMain(int argc, char** argv);
