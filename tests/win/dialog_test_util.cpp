#include "win/dialog_test_util.h"

BEGIN_MESSAGE_MAP(ExchangeDlg, CDialog)
    ON_BN_CLICKED(1006, OnClickedGoOrigin)
END_MESSAGE_MAP()

void ExchangeDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, 1001, m_nPlotPeriod);
    DDX_Text(dx, 1004, m_dCursorX);
    DDX_Text(dx, 1005, m_dCursorY);
    DDX_Text(dx, 1011, m_strTargetLocation);
}

BEGIN_MESSAGE_MAP(ControlHost, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
END_MESSAGE_MAP()
