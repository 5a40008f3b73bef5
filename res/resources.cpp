#include "res/resources.h"

#include "res/resource_parts.h"

namespace res {

const win::ResourceTable& Table() {
    static const win::ResourceTable table = [] {
        win::ResourceTable t;
        t.dialogs = parts::Dialogs().data();
        t.dialogCount = parts::Dialogs().size();
        t.strings = parts::Strings().data();
        t.stringCount = parts::Strings().size();
        t.bitmaps = parts::Bitmaps().data();
        t.bitmapCount = parts::Bitmaps().size();
        t.icons = parts::Icons().data();
        t.iconCount = parts::Icons().size();
        t.dialogUnits = parts::DialogUnits();
        return t;
    }();
    return table;
}

}  // namespace res
