// The save dialog: a modal window of the platform that lets the user choose a
// file name in a folder, with a filter list, a default extension and a
// confirmation before an existing file is chosen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/file_dialog_model.h"
#include "platform/win/dialog.h"

constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;

struct OPENFILENAME {
    DWORD Flags = 0;
    DWORD nFilterIndex = 1;    // 1-based index of the selected filter
    std::string strDefExt;
    std::string strFile;       // initial name, then the full path chosen
    std::string strInitialDir; // empty: the process's current folder
};

class CFileDialog {
public:
    // The filter is "description|pattern|description|pattern|" (patterns may
    // hold several masks separated by ";").
    CFileDialog(BOOL openFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog();

    OPENFILENAME& GetOFN() { return m_ofn; }
    // IDOK when a file was chosen, IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    CString GetPathName() const;    // folder + "/" + name
    CString GetFileName() const;    // name with extension, no folder
    CString GetFolderPath() const;  // the folder the dialog ended in ("/" at the root)
    CString GetFileExt() const;

private:
    OPENFILENAME m_ofn;
    CWnd* m_pParentWnd;
    std::vector<filedlg::Filter> m_filters;
    std::string m_folder;  // chosen folder
    std::string m_name;    // chosen name
};
