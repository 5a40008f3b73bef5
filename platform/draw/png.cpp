// PNG encoding through libpng's simplified interface (png_image), which keeps
// libpng's longjmp error handling inside libpng and reports in image.message.
#include "png.h"

#include <png.h>

#include <cstring>

namespace gdi {

namespace {

// COLORREF 0xAABBGGRR to bytes R, G, B (, A), whatever the machine's byte order.
std::vector<unsigned char> Bytes(const COLORREF* pixels, size_t count, PngAlpha alpha) {
    const size_t channels = alpha == PngAlpha::Coverage ? 4 : 3;
    std::vector<unsigned char> out(count * channels);
    unsigned char* o = out.data();
    for (size_t i = 0; i < count; ++i) {
        const COLORREF p = pixels[i];
        *o++ = static_cast<unsigned char>(p);
        *o++ = static_cast<unsigned char>(p >> 8);
        *o++ = static_cast<unsigned char>(p >> 16);
        if (channels == 4) *o++ = static_cast<unsigned char>(p >> 24);
    }
    return out;
}

}  // namespace

PngStatus EncodePng(const COLORREF* pixels, int width, int height, PngAlpha alpha, std::vector<unsigned char>& png) {
    png.clear();
    if (!pixels || width <= 0 || height <= 0)
        return {"no picture to encode (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)"};
    const std::vector<unsigned char> bytes = Bytes(pixels, static_cast<size_t>(width) * height, alpha);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha == PngAlpha::Coverage ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // First ask for the size, then encode into a buffer of that size.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return {"cannot encode the picture as PNG: " + why};
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        png.clear();
        return {"cannot encode the picture as PNG: " + why};
    }
    png.resize(size);
    return {};
}

PngStatus EncodePng(HBITMAP bitmap, PngAlpha alpha, std::vector<unsigned char>& png) {
    if (!bitmap) {
        png.clear();
        return {"no bitmap"};
    }
    return EncodePng(bitmap->bits.data(), bitmap->width, bitmap->height, alpha, png);
}

}  // namespace gdi
