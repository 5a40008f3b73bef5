// The resources a program carries inside itself, in the form the window
// system reads them: dialog templates, strings, and pictures as file images.
// The program fills one table and installs it at start; dialogs, pictures,
// icons and strings are then looked up in it by id.
#pragma once

#include <cstddef>

#include "../base/cstring.h"
#include "../base/types.h"

class CDC;

namespace win {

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

struct StringResource {
    UINT id;
    const char* text;     // UTF-8
};

// A picture as the bytes of its file (.bmp for bitmaps, .ico for icons).
// A bitmap that is a drawing (lines, text) may also come as the code that
// draws it: `draw` paints the whole picture in logical pixels on a context
// of the file image's size, so that on a scaled display it is made at that
// scale (its text rasterised there) instead of the file image enlarged.
struct ImageResource {
    UINT id;
    const unsigned char* data;
    size_t size;
    void (*draw)(CDC& dc) = nullptr;
};

// How dialog units become client pixels: `dluX` units across are `pixelsX`
// pixels, `dluY` units down are `pixelsY` pixels (each number of a template
// rectangle is converted on its own, rounded half away from zero).
struct DialogUnits {
    int dluX, pixelsX;
    int dluY, pixelsY;
};

struct ResourceTable {
    const DialogTemplate* dialogs = nullptr;
    size_t dialogCount = 0;
    const StringResource* strings = nullptr;
    size_t stringCount = 0;
    const ImageResource* bitmaps = nullptr;
    size_t bitmapCount = 0;
    const ImageResource* icons = nullptr;
    size_t iconCount = 0;
    DialogUnits dialogUnits{4, 7, 8, 13};
};

// Installs the program's table (null: none); it must stay valid while it is
// installed. Without one, lookups find nothing and dialog units are those of
// the default above (a quarter and an eighth of a 7 x 13 character cell).
void UseResources(const ResourceTable* table);
const ResourceTable* InstalledResources();

// Null when there is no such resource.
const DialogTemplate* FindDialogTemplate(UINT id);
const char* FindStringResource(UINT id);
const ImageResource* FindBitmapResource(UINT id);
const ImageResource* FindIconResource(UINT id);
DialogUnits CurrentDialogUnits();

}  // namespace win

// String resource `id` into `out`; FALSE (and `out` emptied) when there is none.
BOOL AfxLoadString(UINT id, CString& out);
