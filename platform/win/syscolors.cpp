// A change of the system colours reaches every window: each gets
// WM_SYSCOLORCHANGE (the chart rebuilds its pictures from it) and is
// repainted with the new colours.
#include <functional>

#include "platform/win/core/for_toolkit.h"

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    if (count <= 0 || !indexes || !colors) return FALSE;
    for (int i = 0; i < count; ++i) SetSysColor(indexes[i], colors[i]);

    // Collect first: a handler may create or destroy windows.
    std::vector<HWND> all;
    std::function<void(HWND)> collect = [&](HWND h) {
        all.push_back(h);
        for (HWND c : h->children) collect(c);
    };
    for (HWND top : win::TopLevels()) collect(top);
    for (HWND h : all) {
        if (!win::Check(h)) continue;
        ::SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
        if (win::Check(h)) {
            h->ncDirty = true;
            if (h->wnd) h->wnd->Invalidate();
        }
    }
    return TRUE;
}
