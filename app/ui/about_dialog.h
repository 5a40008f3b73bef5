// The about box: icon, name and version, one button.
#pragma once

#include "platform/win/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()
};
