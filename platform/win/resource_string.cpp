#include "platform/win/wnd.h"
#include "res/resources.h"

BOOL AfxLoadString(UINT id, CString& out) {
    const char* text = res::FindString(id);
    out = text ? text : "";
    return text != nullptr;
}
