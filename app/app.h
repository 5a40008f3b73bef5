// The application object: runs the main dialog modally and ends with it.
#pragma once

#include "platform/win/application.h"

class CquillPath1_v1Dlg;

class CquillPath1_v1App : public CWinAppEx {
public:
    CquillPath1_v1App();
    BOOL InitInstance() override;
    // Runs `dlg` modally as the main window: the owner of every dialog and
    // message box opened while it is up, which are modal over it.
    INT_PTR RunMainDialog(CquillPath1_v1Dlg& dlg);
};

extern CquillPath1_v1App theApp;
