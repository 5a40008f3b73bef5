// CDialog: a modal dialog built from a template (resource_table.h).
#pragma once

#include <memory>

#include "resource_table.h"
#include "window.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    // A template of the installed resource table, or one the caller keeps.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const win::DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog in a nested loop that keeps every window's timers going
    // and disables the owner; returns the value given to EndDialog.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK) if it succeeded
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* ctrl);
    // Dialog units of the dialog's template font to client pixels.
    void MapDialogRect(LPRECT rect) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;

protected:
    UINT m_nTemplateId;
    CWnd* m_pParentWnd;
    const win::DialogTemplate* m_pTemplate = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;
    DECLARE_MESSAGE_MAP()

private:
    struct Site;  // the dialog font, its controls and its owner (dialog.cpp)
    std::unique_ptr<Site> m_pSite;
};
