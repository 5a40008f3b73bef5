// The bitmap and icon resources: file images embedded by images.S.
#include "res/grid_picture.h"
#include "res/resource_ids.h"
#include "res/resource_parts.h"

extern "C" {
extern const unsigned char qp_res_grid129_begin[];
extern const unsigned char qp_res_grid129_end[];
extern const unsigned char qp_res_icon128_begin[];
extern const unsigned char qp_res_icon128_end[];
}

namespace res::parts {

namespace {
win::ImageResource Embedded(UINT id, const unsigned char* begin, const unsigned char* end,
                            void (*draw)(CDC&) = nullptr) {
    return win::ImageResource{id, begin, static_cast<size_t>(end - begin), draw};
}
}  // namespace

std::span<const win::ImageResource> Bitmaps() {
    static const win::ImageResource kBitmaps[] = {
        Embedded(IDB_GRID, qp_res_grid129_begin, qp_res_grid129_end, res::DrawGridPicture),
    };
    return kBitmaps;
}

std::span<const win::ImageResource> Icons() {
    static const win::ImageResource kIcons[] = {
        Embedded(IDR_MAINFRAME, qp_res_icon128_begin, qp_res_icon128_end),
    };
    return kIcons;
}

}  // namespace res::parts
