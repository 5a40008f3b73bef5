// Menus: the system menu of a top-level window, opened from its caption icon
// or with Alt+Space, holds CMenu items.
#pragma once

#include "../base/cstring.h"
#include "messages.h"

// Menu flags.
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_SEPARATOR = 0x800;


class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;  // 0 for separators
    CString GetMenuString(int pos) const;
    static CMenu* FromHandle(HMENU h);
};
