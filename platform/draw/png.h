// PNG files from pixels, written with libpng: 8 bits a channel, RGB for
// pictures (bitmaps, a window's client area) or RGBA for images that carry
// their coverage in the top byte (icon images). Errors come back as values.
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

// The same into the file `path`, created or replaced. On failure no partial
// file is left behind, and the message names the file.
[[nodiscard]] PngStatus WritePng(const std::string& path, const COLORREF* pixels, int width, int height,
                                 PngAlpha alpha);
[[nodiscard]] PngStatus WritePng(const std::string& path, HBITMAP bitmap, PngAlpha alpha);

}  // namespace gdi
