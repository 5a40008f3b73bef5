// Grid units to window and screen pixels, exactly inverting the file's mapping.
#include "app/analysis/frames.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/common/grid_units.h"

namespace qp {

namespace {

// The value a line holds for `v`: "%f" read back (to_chars with six decimals
// rounds as printf does; from_chars reads as the sample reader does).
double AsWritten(double v) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) return v;
    double back = v;
    std::from_chars(text, end, back);
    return back;
}

// The pixel nearest `pixel` when the forward mapping of it writes `value`;
// `pixel` as it is otherwise.
template <class Forward>
double ExactPixel(double pixel, double value, Forward forward) {
    constexpr double kIntLimit = 2147483647.0;
    const double nearest = std::nearbyint(pixel);
    if (!std::isfinite(nearest) || std::fabs(nearest) > kIntLimit) return pixel;
    return AsWritten(forward(static_cast<int>(nearest))) == value ? nearest : pixel;
}

}  // namespace

std::optional<Units> UnitsNamed(std::string_view name) {
    if (name == "grid") return Units::Grid;
    if (name == "window") return Units::Window;
    if (name == "screen") return Units::Screen;
    return std::nullopt;
}

const char* UnitsName(Units units) {
    switch (units) {
    case Units::Window: return "window";
    case Units::Screen: return "screen";
    default: return "grid";
    }
}

double WindowPixelX(double gridX, int scale) {
    const double pixel = (gridX * kGridPixelsPerUnit + kGridOriginX) * scale;
    return ExactPixel(pixel, gridX, [scale](int p) { return GridX(p, scale); });
}

double WindowPixelY(double gridY, int scale) {
    const double pixel = (kGridOriginY - gridY * kGridPixelsPerUnit) * scale;
    return ExactPixel(pixel, gridY, [scale](int p) { return GridY(p, scale); });
}

std::variant<FrameMapping, std::string> FrameMapping::For(const SampleRecording& recording, Units units,
                                                          const std::string& file) {
    FrameMapping m;
    m.m_units = units;
    if (units == Units::Grid) return m;
    const std::string which = file + ": recording " + std::to_string(recording.number);
    if (recording.entry) m.m_scale = std::clamp(recording.entry->scale, 1, 4);
    if (units == Units::Screen) {
        if (!recording.entry) return which + " has no sidecar entry, so its place on the screen is not known";
        if (!recording.entry->clientOriginKnown)
            return which + " has no ClientOrigin in its sidecar entry, so its place on the screen is not known";
        m.m_origin = recording.entry->clientOrigin;
        m.m_moves = recording.entry->windowMoves;
    }
    return m;
}

double FrameMapping::PerGridUnit() const {
    return m_units == Units::Grid ? 1.0 : double(kGridPixelsPerUnit) * m_scale;
}

SamplePoint FrameMapping::Map(const SamplePoint& grid, int64_t line) const {
    if (m_units == Units::Grid) return grid;
    SamplePoint p{WindowPixelX(grid.x, m_scale), WindowPixelY(grid.y, m_scale)};
    if (m_units == Units::Screen) {
        std::array<int, 2> origin = m_origin;
        // The last move at or before the line (moves are in order of lines).
        auto after = std::upper_bound(m_moves.begin(), m_moves.end(), line,
                                      [](int64_t l, const WindowMove& m) { return l < m.line; });
        if (after != m_moves.begin()) origin = std::prev(after)->clientOrigin;
        p.x += origin[0];
        p.y += origin[1];
    }
    return p;
}

std::vector<SamplePoint> FrameMapping::MapAll(const std::vector<SamplePoint>& grid, int64_t firstLine) const {
    std::vector<SamplePoint> out;
    out.reserve(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) out.push_back(Map(grid[i], firstLine + static_cast<int64_t>(i)));
    return out;
}

void AppendFrameNumber(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NA";
        return;
    }
    char text[64];
    const bool whole = v == std::trunc(v) && std::fabs(v) < 1e15;
    const auto [end, ec] = whole ? std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 0)
                                 : std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) return;
    std::string_view s(text, size_t(end - text));
    if (s == "-0") s = "0";
    out += s;
}

}  // namespace qp
