// The resources the program carries inside itself: dialog templates, strings,
// bitmaps and icons, looked up by id. Plain data; the window system turns it
// into windows and pictures.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace res {

enum class ControlKind {
    DefPushButton,  // the dialog's default button
    PushButton,
    Edit,
    Static,        // left-aligned static text
    GroupBox,
    Bitmap,        // picture showing bitmap `resourceId`; takes the bitmap's size
    Icon,          // picture showing icon `resourceId`
    BlackFrame,
};

// Positions and sizes in dialog units.
struct ControlTemplate {
    ControlKind kind;
    int id;               // -1: no id
    const char* text;     // UTF-8; null for none
    int x, y, cx, cy;
    DWORD style;          // WS_TABSTOP, WS_GROUP, and control style bits
    int resourceId;       // Bitmap/Icon controls
    bool noPrefix;        // Static: "&" is shown as is
    bool multiline;       // PushButton: text wraps onto several lines
};

struct DialogTemplate {
    UINT id;
    const char* caption;
    int x, y, cx, cy;     // dialog units
    DWORD style;
    DWORD exStyle;
    const char* fontFace;
    int pointSize;
    const ControlTemplate* controls;
    int controlCount;     // template order = tab order
};

// Null when there is no such resource.
const DialogTemplate* FindDialog(UINT id);
const char* FindString(UINT id);

struct Blob {
    const unsigned char* data = nullptr;
    size_t size = 0;
};
Blob FindBitmap(UINT id);  // a .bmp file image
Blob FindIcon(UINT id);    // a .ico file image

}  // namespace res
