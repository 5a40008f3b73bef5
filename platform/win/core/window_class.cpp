// Window classes by name, the system cursors and the system metrics.
#include "window_class.h"

#include <cstdio>
#include <map>

#include "../window.h"
#include "window_tree.h"

namespace win {

namespace {

std::map<std::string, std::unique_ptr<WndClass>>& Classes() {
    static auto* classes = new std::map<std::string, std::unique_ptr<WndClass>>;
    return *classes;
}

HCURSOR__ g_cursors[] = {
    {backend::CursorShape::Arrow}, {backend::CursorShape::Cross}, {backend::CursorShape::IBeam},
    {backend::CursorShape::Wait},  {backend::CursorShape::SizeAll}, {backend::CursorShape::Hand},
};

}  // namespace

HCURSOR CursorOf(backend::CursorShape shape) { return &g_cursors[static_cast<int>(shape)]; }

const WndClass& DefaultClass() {
    static const WndClass* c = [] {
        auto* k = new WndClass;
        k->name = "";
        k->cursor = CursorOf(backend::CursorShape::Arrow);
        k->backgroundSysColor = COLOR_BTNFACE;
        return k;
    }();
    return *c;
}

const char* RegisterClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background,
                          int backgroundSysColor) {
    auto& slot = Classes()[name ? name : ""];
    if (!slot) slot = std::make_unique<WndClass>();
    slot->name = name ? name : "";
    slot->style = style;
    slot->cursor = cursor;
    slot->background = background;
    slot->backgroundSysColor = backgroundSysColor;
    return slot->name.c_str();
}

const WndClass* FindClass(const char* name) {
    if (!name) return &DefaultClass();
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second.get();
}

const WndClass* ClassForCreate(const char* name) {
    if (const WndClass* cls = FindClass(name)) return cls;
    const WndClass& d = DefaultClass();
    RegisterClass(name, d.style, d.cursor, d.background, d.backgroundSysColor);
    return FindClass(name);
}

}  // namespace win

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    if (const win::WndClass* c = win::FindClass(name)) return c->name.c_str();
    const char* n = win::RegisterClass(name, classStyle, cursor, background);
    win::Classes()[n]->icon = icon;
    return n;
}

HCURSOR LoadCursor(void*, const char* name) {
    switch (reinterpret_cast<std::uintptr_t>(name)) {
        case 32512: return win::CursorOf(backend::CursorShape::Arrow);
        case 32513: return win::CursorOf(backend::CursorShape::IBeam);
        case 32514: return win::CursorOf(backend::CursorShape::Wait);
        case 32515: return win::CursorOf(backend::CursorShape::Cross);
        case 32646: return win::CursorOf(backend::CursorShape::SizeAll);
        case 32649: return win::CursorOf(backend::CursorShape::Hand);
        default: return nullptr;
    }
}

int GetSystemMetrics(int index) {
    backend::Backend& b = backend::Current();
    switch (index) {
        case SM_CXSCREEN: return b.ScreenSize().cx;
        case SM_CYSCREEN: return b.ScreenSize().cy;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return win::kCaptionIconSize;
        case SM_CYCAPTION: return win::kCaptionHeight;
        default: return 0;
    }
}
