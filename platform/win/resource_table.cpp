// The installed resource table and lookups in it.
#include "resource_table.h"

namespace win {

namespace {

const ResourceTable*& Installed() {
    static const ResourceTable* table = nullptr;
    return table;
}

template <typename T>
const T* FindById(const T* items, size_t count, UINT id) {
    for (size_t i = 0; i < count; ++i)
        if (items[i].id == id) return &items[i];
    return nullptr;
}

}  // namespace

void UseResources(const ResourceTable* table) { Installed() = table; }

const ResourceTable* InstalledResources() { return Installed(); }

const DialogTemplate* FindDialogTemplate(UINT id) {
    const ResourceTable* t = Installed();
    return t ? FindById(t->dialogs, t->dialogCount, id) : nullptr;
}

const char* FindStringResource(UINT id) {
    const ResourceTable* t = Installed();
    const StringResource* s = t ? FindById(t->strings, t->stringCount, id) : nullptr;
    return s ? s->text : nullptr;
}

const ImageResource* FindBitmapResource(UINT id) {
    const ResourceTable* t = Installed();
    return t ? FindById(t->bitmaps, t->bitmapCount, id) : nullptr;
}

const ImageResource* FindIconResource(UINT id) {
    const ResourceTable* t = Installed();
    return t ? FindById(t->icons, t->iconCount, id) : nullptr;
}

DialogUnits CurrentDialogUnits() {
    const ResourceTable* t = Installed();
    return t ? t->dialogUnits : ResourceTable{}.dialogUnits;
}

}  // namespace win

BOOL AfxLoadString(UINT id, CString& out) {
    const char* text = win::FindStringResource(id);
    out = text ? text : "";
    return text != nullptr;
}
