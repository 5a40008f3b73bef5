// The string table.
#include "resources.h"

namespace res {
namespace {

struct StringEntry {
    UINT id;
    const char* text;  // UTF-8
};

const StringEntry kStrings[] = {
    {101, "quillPath1_v1 정보(&A)..."},
};

}  // namespace

const char* FindString(UINT id) {
    for (const StringEntry& s : kStrings)
        if (s.id == id) return s.text;
    return nullptr;
}

}  // namespace res
