// The bitmap and icon resources: file images embedded by images.S.
#include "res/resources.h"

extern "C" {
extern const unsigned char qp_res_grid129_begin[];
extern const unsigned char qp_res_grid129_end[];
extern const unsigned char qp_res_icon128_begin[];
extern const unsigned char qp_res_icon128_end[];
}

namespace res {

namespace {
Blob Embedded(const unsigned char* begin, const unsigned char* end) {
    return Blob{begin, static_cast<size_t>(end - begin)};
}
}  // namespace

Blob FindBitmap(UINT id) {
    if (id == 129) return Embedded(qp_res_grid129_begin, qp_res_grid129_end);
    return {};
}

Blob FindIcon(UINT id) {
    if (id == 128) return Embedded(qp_res_icon128_begin, qp_res_icon128_end);
    return {};
}

}  // namespace res
