// Draws the program's two pictures and writes them into res/:
//   grid129.bmp   the 500 x 500 grid under the recording area (24-bit BMP)
//   icon128.ico   the application icon, 16 to 256 pixels (32-bit BMP entries)
//
// Usage: make_resources <res folder>
//
// Sections:
//   1. little-endian file writer
//   2. the grid bitmap
//   3. the icon: a small anti-aliased painter (signed distances, straight alpha)
//   4. the icon picture
//   5. .bmp and .ico files, main
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "res/grid_picture.h"

namespace {

constexpr int kGridSize = res::kGridPictureSize;

// ------------------------------------------------- 1. little-endian file writer

class Bytes {
public:
    void U8(unsigned v) { data_.push_back(static_cast<unsigned char>(v)); }
    void U16(unsigned v) { U8(v & 0xFF); U8(v >> 8 & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Zeros(size_t count) { data_.insert(data_.end(), count, 0); }
    size_t Size() const { return data_.size(); }
    void Append(const Bytes& other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }
    bool WriteTo(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(data_.data(), 1, data_.size(), f) == data_.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    std::vector<unsigned char> data_;
};

// The info header shared by .bmp files and .ico entries (uncompressed).
void InfoHeader(Bytes& out, int width, int storedHeight, int bitCount, uint32_t imageBytes) {
    constexpr int32_t kPixelsPerMetre = 3780;  // 96 pixels per inch
    out.U32(40);
    out.I32(width);
    out.I32(storedHeight);
    out.U16(1);  // planes
    out.U16(bitCount);
    out.U32(0);  // uncompressed
    out.U32(imageBytes);
    out.I32(kPixelsPerMetre);
    out.I32(kPixelsPerMetre);
    out.U32(0);  // colours used
    out.U32(0);  // important colours
}

// ------------------------------------------------------------ 2. the grid bitmap

// The grid as the program draws it at scale 1 (res/grid_picture.cpp).
std::vector<COLORREF> DrawGrid() {
    CBitmap bitmap;
    bitmap.CreateBitmap(kGridSize, kGridSize);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HBITMAP oldBitmap = dc.SelectObject(&bitmap);
    res::DrawGridPicture(dc);
    dc.SelectObject(oldBitmap);
    const HBITMAP drawn = bitmap;
    return drawn->bits;
}

Bytes GridBmp(const std::vector<COLORREF>& pixels) {
    const int stride = (kGridSize * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = static_cast<uint32_t>(stride) * kGridSize;
    Bytes out;
    out.U8('B');
    out.U8('M');
    out.U32(14 + 40 + imageBytes);
    out.U32(0);
    out.U32(14 + 40);
    InfoHeader(out, kGridSize, kGridSize, 24, imageBytes);
    for (int y = kGridSize - 1; y >= 0; --y) {  // bottom-up
        for (int x = 0; x < kGridSize; ++x) {
            const COLORREF c = pixels[static_cast<size_t>(y) * kGridSize + x];
            out.U8(GetBValue(c));
            out.U8(GetGValue(c));
            out.U8(GetRValue(c));
        }
        out.Zeros(stride - kGridSize * 3);
    }
    return out;
}

// ------------------------------------ 3. the icon: a small anti-aliased painter

struct Vec {
    double x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

struct Rgba {
    double r, g, b, a;  // premultiplied while painting
};

// A square canvas painted shape by shape. Each shape gives, per pixel centre,
// its signed distance in pixels (negative inside); coverage is 0.5 - distance,
// clamped, which gives a one-pixel soft edge at every size.
class Canvas {
public:
    explicit Canvas(int size) : size_(size), px_(static_cast<size_t>(size) * size, Rgba{0, 0, 0, 0}) {}
    int Size() const { return size_; }

    // colourAt gives straight r, g, b in 0..1 and an opacity for a point.
    template <typename Distance, typename Colour>
    void Fill(Distance distance, Colour colourAt, double opacity = 1.0) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                const Vec p{x + 0.5, y + 0.5};
                const double cover = std::clamp(0.5 - distance(p), 0.0, 1.0) * opacity;
                if (cover <= 0) continue;
                const Rgba c = colourAt(p);
                Over(px_[static_cast<size_t>(y) * size_ + x], c, cover);
            }
    }

    // Keeps only what lies inside the shape (with its soft edge).
    template <typename Distance>
    void Clip(Distance distance) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                const double cover = std::clamp(0.5 - distance(Vec{x + 0.5, y + 0.5}), 0.0, 1.0);
                Rgba& d = px_[static_cast<size_t>(y) * size_ + x];
                d = {d.r * cover, d.g * cover, d.b * cover, d.a * cover};
            }
    }

    // Straight colour with the coverage byte on top, as icon images hold them.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out(px_.size());
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& p = px_[i];
            const int a = static_cast<int>(std::lround(p.a * 255));
            if (a == 0) { out[i] = 0; continue; }
            auto channel = [&](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v / p.a * 255), 0L, 255L)); };
            out[i] = channel(p.r) | channel(p.g) << 8 | channel(p.b) << 16 | static_cast<uint32_t>(a) << 24;
        }
        return out;
    }

private:
    static void Over(Rgba& d, Rgba s, double cover) {
        const double a = s.a * cover;
        d = {s.r * a + d.r * (1 - a), s.g * a + d.g * (1 - a), s.b * a + d.b * (1 - a), a + d.a * (1 - a)};
    }

    int size_;
    std::vector<Rgba> px_;
};

// Signed distance to a rounded rectangle given by its corners and corner radius.
double RoundedRect(Vec p, Vec topLeft, Vec bottomRight, double radius) {
    const Vec centre = (topLeft + bottomRight) * 0.5;
    const Vec half = (bottomRight - topLeft) * 0.5;
    const Vec q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
    const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
}

// Distance from p to segment ab, and where along it the nearest point lies (0..1).
double Segment(Vec p, Vec a, Vec b, double* along) {
    const Vec ab = b - a;
    const double t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
    *along = t;
    return Length(p - (a + ab * t));
}

Rgba Colour(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

Rgba Mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ---------------------------------------------------------- 4. the icon picture

// A blue tile with a white grid and axes, a pen trail that runs from teal
// through amber to red across it, and a red dot where the pen is now. Small sizes drop detail:
//
//   size    grid cells   trail width
//   16-24   axes only    ~2 px
//   32-48   4 x 4        ~3 px
//   64+     8 x 8        S / 16
std::vector<uint32_t> DrawIcon(int size) {
    Canvas canvas(size);
    const double s = size;
    const double margin = std::floor(s / 32);
    const Vec tl{margin, margin};
    const Vec br{s - margin, s - margin};
    const double radius = s * 0.19;
    auto tile = [&](Vec p) { return RoundedRect(p, tl, br, radius); };

    // Tile: blue, lighter at the top.
    const Rgba top = Colour(72, 146, 246);
    const Rgba bottom = Colour(22, 84, 196);
    canvas.Fill(tile, [&](Vec p) { return Mix(top, bottom, p.y / s); });

    // Grid lines, snapped to whole pixels so that they stay sharp.
    const int cells = size < 32 ? 2 : size < 64 ? 4 : 8;
    const double thin = std::max(1.0, std::round(s / 96));
    const double thick = std::max(1.0, std::round(s / 40));
    auto line = [&](double at, double width, bool vertical) {
        const double centre = std::fmod(width, 2.0) == 1.0 ? std::floor(at) + 0.5 : std::round(at);
        return [=](Vec p) { return std::abs((vertical ? p.x : p.y) - centre) - width / 2; };
    };
    for (int i = 1; i < cells; ++i) {
        const double at = margin + (s - 2 * margin) * i / cells;
        const bool axis = 2 * i == cells;
        const double width = axis ? thick : thin;
        const Rgba white = Colour(255, 255, 255, axis ? 0.95 : 0.4);
        canvas.Fill(line(at, width, true), [&](Vec) { return white; });
        canvas.Fill(line(at, width, false), [&](Vec) { return white; });
    }

    // The trail: a wave rising from lower left to upper right.
    std::vector<Vec> trail;
    constexpr int kSteps = 96;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        trail.push_back({s * (0.2 + 0.56 * t), s * (0.72 - 0.4 * t - 0.13 * std::sin(2 * std::numbers::pi * t))});
    }
    auto trailDistance = [&](Vec p, double* where) {
        double best = 1e9;
        for (size_t i = 0; i + 1 < trail.size(); ++i) {
            double along = 0;
            const double d = Segment(p, trail[i], trail[i + 1], &along);
            if (d < best) {
                best = d;
                *where = (i + along) / (trail.size() - 1);
            }
        }
        return best;
    };
    const double width = std::max(2.0, s / 16);
    const double halo = std::max(1.0, s / 48);
    double unused = 0;
    canvas.Fill([&](Vec p) { return trailDistance(p, &unused) - width / 2 - halo; },
                [&](Vec) { return Colour(255, 255, 255); }, 0.85);
    // Teal to red through amber: a straight mix of the two goes muddy grey.
    const Rgba teal = Colour(0, 200, 170);
    const Rgba amber = Colour(255, 190, 50);
    const Rgba red = Colour(236, 52, 60);
    canvas.Fill([&](Vec p) { return trailDistance(p, &unused) - width / 2; },
                [&](Vec p) {
                    double where = 0;
                    trailDistance(p, &where);
                    return where < 0.6 ? Mix(teal, amber, where / 0.6) : Mix(amber, red, (where - 0.6) / 0.4);
                });

    // The pen: a red dot with a white ring at the end of the trail.
    const Vec pen = trail.back();
    const double dot = std::max(2.0, s / 9);
    canvas.Fill([&](Vec p) { return Length(p - pen) - dot - halo; }, [&](Vec) { return Colour(255, 255, 255); });
    canvas.Fill([&](Vec p) { return Length(p - pen) - dot; }, [&](Vec) { return red; });

    canvas.Clip(tile);
    return canvas.Pixels();
}

// ------------------------------------------------------ 5. .bmp and .ico files

// One 32-bit entry: info header with twice the height, colour rows with alpha
// and the AND mask (1 where nothing is drawn), both bottom-up.
Bytes IconEntry(int size, const std::vector<uint32_t>& pixels) {
    const int maskStride = (size + 31) / 32 * 4;
    const uint32_t imageBytes = static_cast<uint32_t>(size) * size * 4 + static_cast<uint32_t>(maskStride) * size;
    Bytes out;
    InfoHeader(out, size, 2 * size, 32, imageBytes);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * size + x];
            out.U8(c >> 16 & 0xFF);  // blue
            out.U8(c >> 8 & 0xFF);   // green
            out.U8(c & 0xFF);        // red
            out.U8(c >> 24);         // alpha
        }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<unsigned> row(maskStride, 0);
        for (int x = 0; x < size; ++x)
            if (pixels[static_cast<size_t>(y) * size + x] >> 24 == 0) row[x / 8] |= 0x80u >> (x % 8);
        for (unsigned b : row) out.U8(b);
    }
    return out;
}

Bytes IconFile(const std::vector<int>& sizes) {
    Bytes head;
    head.U16(0);
    head.U16(1);  // icon
    head.U16(static_cast<unsigned>(sizes.size()));
    Bytes images;
    const size_t firstImage = 6 + 16 * sizes.size();
    for (int size : sizes) {
        const Bytes entry = IconEntry(size, DrawIcon(size));
        head.U8(size >= 256 ? 0 : size);  // 0 stands for 256
        head.U8(size >= 256 ? 0 : size);
        head.U8(0);   // no palette
        head.U8(0);
        head.U16(1);  // planes
        head.U16(32);
        head.U32(static_cast<uint32_t>(entry.Size()));
        head.U32(static_cast<uint32_t>(firstImage + images.Size()));
        images.Append(entry);
    }
    head.Append(images);
    return head;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <res folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string gridPath = folder + "/grid129.bmp";
    const std::string iconPath = folder + "/icon128.ico";
    if (!GridBmp(DrawGrid()).WriteTo(gridPath)) {
        std::fprintf(stderr, "cannot write %s\n", gridPath.c_str());
        return 1;
    }
    if (!IconFile({16, 24, 32, 48, 64, 128, 256}).WriteTo(iconPath)) {
        std::fprintf(stderr, "cannot write %s\n", iconPath.c_str());
        return 1;
    }
    std::printf("wrote %s and %s\n", gridPath.c_str(), iconPath.c_str());
    return 0;
}
