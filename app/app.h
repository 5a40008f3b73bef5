// The application object: runs the main dialog modally and ends with it.
#pragma once

#include "platform/win/wnd.h"

class CquillPath1_v1App : public CWinAppEx {
public:
    CquillPath1_v1App();
    BOOL InitInstance() override;
};

extern CquillPath1_v1App theApp;
