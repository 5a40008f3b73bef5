// PNG images from pixels, encoded with libpng: 8 bits a channel, RGB for
// pictures (bitmaps, a window's client area) or RGBA for images that carry
// their coverage in the top byte (icon images). Errors come back as values.
// The bytes are written to a file by the caller (platform/file's
// ReplaceFile: a temporary file renamed over the target).
#pragma once

#include <string>
#include <vector>

#include "gdi.h"

namespace gdi {

// What the top byte of each COLORREF pixel means.
enum class PngAlpha {
    None,      // ignored: the picture is opaque (RGB)
    Coverage,  // straight alpha, 0 transparent .. 255 opaque (RGBA)
};

struct PngStatus {
    std::string error;  // empty when it worked, else the reason
    explicit operator bool() const { return error.empty(); }
};

// `width` x `height` pixels, row-major, red in the low byte, into a PNG file
// image in `png` (replaced).
[[nodiscard]] PngStatus EncodePng(const COLORREF* pixels, int width, int height, PngAlpha alpha,
                                  std::vector<unsigned char>& png);

// A bitmap's pixels the same way.
[[nodiscard]] PngStatus EncodePng(HBITMAP bitmap, PngAlpha alpha, std::vector<unsigned char>& png);

}  // namespace gdi
