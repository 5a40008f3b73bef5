// The about box: icon, name and version, one button.
#pragma once

#include "platform/win/wnd.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()
};
