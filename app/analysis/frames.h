// The frames a recording's positions can be given in:
//   grid    the sample file's own values: grid units, y upward
//   window  device pixels of the tool's client area, y downward
//   screen  device pixels of the screen, y downward: the window's pixel plus
//           the client area's place on the screen when the line was taken
//           (the entry's ClientOrigin, or its last WindowMoves entry at or
//           before the line)
//
// The file's mapping of a device pixel p at scale s (grid_units.h) is
//   X = (p / s - 933) / 250          Y = (p / s - 261) / -250
// written with six decimals. Its inverse here is exact: a value written from
// a pixel gives that pixel as a whole number (the pixel is the one whose
// written value is the line's); any other value gives the plain arithmetic
// inverse.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/analysis/sample_reader.h"

namespace qp {

enum class Units { Grid, Window, Screen };

// "grid", "window", "screen" both ways.
std::optional<Units> UnitsNamed(std::string_view name);
const char* UnitsName(Units units);

// Device pixels of the client area of a sample value: x for a column-X
// value, y for a column-Y one.
double WindowPixelX(double gridX, int scale);
double WindowPixelY(double gridY, int scale);

// How one recording's lines become positions in a frame.
class FrameMapping {
public:
    // The mapping for `recording` (as the reader gives it), or one line
    // saying why its sidecar entry cannot give that frame: screen needs the
    // entry's ClientOrigin. `file` names the sample file in that line.
    static std::variant<FrameMapping, std::string> For(const SampleRecording& recording, Units units,
                                                       const std::string& file);

    Units units() const { return m_units; }
    // Device pixels per grid unit (250 x scale); 1 in grid units.
    double PerGridUnit() const;
    // The position of a point of file line `line` in the frame.
    SamplePoint Map(const SamplePoint& grid, int64_t line) const;
    // Every point of the recording, its first at line firstLine.
    std::vector<SamplePoint> MapAll(const std::vector<SamplePoint>& grid, int64_t firstLine) const;

private:
    Units m_units = Units::Grid;
    int m_scale = 1;
    std::array<int, 2> m_origin{};
    std::vector<WindowMove> m_moves;
};

// Appends a frame's coordinate for a CSV or TSV: a whole number as such,
// anything else with six decimals; "n/a"-free (NaN as "NA").
void AppendFrameNumber(std::string& out, double v);

}  // namespace qp
