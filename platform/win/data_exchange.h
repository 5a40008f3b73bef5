// Data exchange between a dialog's edits and its member variables
// (CDialog::DoDataExchange, UpdateData).
#pragma once

#include "../base/cstring.h"
#include "window.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    HWND PrepareEditCtrl(int id);
    [[noreturn]] void Fail();  // focus to the last control, throws CUserException
};

// "%u" on the first 63 characters; refusal: "양의 정수를 입력하십시오."
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// "%lf" on the first 399 characters, shown with "%.*g" and 15 digits;
// refusal: "숫자를 입력하십시오."
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
