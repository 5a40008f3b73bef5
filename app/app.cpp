#include "app/app.h"

#include "app/main_dialog.h"
#include "app/review_dialog.h"

CquillPath1_v1App::CquillPath1_v1App() : CWinAppEx(TRUE, "quillPath1_v1") {}

BOOL CquillPath1_v1App::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    // The profile key is set as the tool always did; nothing is stored under it.
    SetRegistryKey("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");

    if (m_review) {
        RunReviewDialog(*this, *m_review, m_options.speed.value_or(1.0));
        return FALSE;
    }
    CquillPath1_v1Dlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // A target file still open is closed now; when that fails (told on
    // stderr) the tool's exit status is 1.
    if (!dlg.CloseTargetAtExit()) PostQuitMessage(1);
    return FALSE;
}
