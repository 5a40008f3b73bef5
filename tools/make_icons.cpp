// Build tool: the desktop's icons from the tool's own icon. Every image the
// .ico holds becomes one PNG in a hicolor theme tree:
//
//   make_icons ICO FOLDER NAME   writes FOLDER/<w>x<h>/apps/NAME.png
//
// The .ico is read by the same reader that gives the window its icon, and
// the PNGs are made by the drawing layer's encoder, so the menu shows the
// very pixels the window does.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/png.h"
#include "platform/file/replace_file.h"
#include "platform/win/resource_load.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICO FOLDER NAME\n", argc > 0 ? argv[0] : "make_icons");
        return 2;
    }
    const std::string icoPath = argv[1], folder = argv[2], name = argv[3];
    std::ifstream in(icoPath, std::ios::binary);
    const std::vector<unsigned char> ico{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s: cannot be read\n", icoPath.c_str());
        return 1;
    }
    const std::unique_ptr<ICONOBJ> icon = LoadIconFromMemory(ico.data(), ico.size());
    if (!icon || icon->images.empty()) {
        std::fprintf(stderr, "%s: no icon image could be read\n", icoPath.c_str());
        return 1;
    }
    for (const auto& image : icon->images) {
        const std::string size = std::to_string(image->width) + "x" + std::to_string(image->height);
        const std::filesystem::path dir = std::filesystem::path(folder) / size / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
        const std::string png = (dir / (name + ".png")).string();
        std::vector<unsigned char> bytes;
        if (gdi::PngStatus s = gdi::EncodePng(image.get(), gdi::PngAlpha::Coverage, bytes); !s) {
            std::fprintf(stderr, "%s: %s\n", png.c_str(), s.error.c_str());
            return 1;
        }
        const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (file::ReplaceResult e = file::ReplaceFile(png, content)) {
            std::fprintf(stderr, "%s\n", e->Message().c_str());
            return 1;
        }
    }
    return 0;
}
