// The string table.
#include "res/resource_ids.h"
#include "res/resource_parts.h"

namespace res::parts {

std::span<const win::StringResource> Strings() {
    static const win::StringResource kStrings[] = {
        {IDS_ABOUTBOX, "quillPath1_v1 정보(&A)..."},
    };
    return kStrings;
}

}  // namespace res::parts
