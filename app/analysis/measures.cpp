// Trajectory measures: one pass over a recording's points, and the CSV the
// command line prints for the recordings of a file.
//
// Sections: one trajectory / CSV / RunMeasures.
#include "app/analysis/measures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "app/common/version.h"

namespace qp {

namespace {

constexpr double NA = kNA;

int Sign(double v) { return (v > 0) - (v < 0); }

// The unit a column takes in pixels: none (times, counts), a length, an
// area or a velocity.
enum class PixelUnit : uint8_t { None, Length, Area, Velocity };

// The measure columns of the CSV, in order, and where each value is kept.
struct MeasureColumn {
    const char* name;
    double TrajectoryMeasures::*value;
    PixelUnit unit = PixelUnit::None;
};
using TM = TrajectoryMeasures;
constexpr PixelUnit Len = PixelUnit::Length;
constexpr MeasureColumn kMeasureColumns[] = {
    {"xpos_max", &TM::xpos_max, Len}, {"xpos_min", &TM::xpos_min, Len},
    {"ypos_max", &TM::ypos_max, Len}, {"ypos_min", &TM::ypos_min, Len},
    {"MAD", &TM::MAD, Len}, {"MAD_time", &TM::MAD_time},
    {"MD_above", &TM::MD_above, Len}, {"MD_above_time", &TM::MD_above_time},
    {"MD_below", &TM::MD_below, Len}, {"MD_below_time", &TM::MD_below_time},
    {"AD", &TM::AD, Len}, {"AUC", &TM::AUC, PixelUnit::Area},
    {"xpos_flips", &TM::xpos_flips}, {"ypos_flips", &TM::ypos_flips},
    {"xpos_reversals", &TM::xpos_reversals}, {"ypos_reversals", &TM::ypos_reversals},
    {"RT", &TM::RT}, {"initiation_time", &TM::initiation_time}, {"idle_time", &TM::idle_time},
    {"total_dist", &TM::total_dist, Len}, {"vel_max", &TM::vel_max, PixelUnit::Velocity},
    {"vel_max_time", &TM::vel_max_time},
};

}  // namespace

// ---- One trajectory -------------------------------------------------------------

namespace {

// The direct path's frame: deviation e and foot distance d of a point.
struct DirectPath {
    SamplePoint start;
    double ux, uy;      // unit direction start -> end
    bool endsLower;     // every sign turned

    DirectPath(SamplePoint first, SamplePoint last) : start(first) {
        const double vx = last.x - first.x, vy = last.y - first.y;
        const double length = std::sqrt(vx * vx + vy * vy);
        ux = vx / length;
        uy = vy / length;
        endsLower = last.y < first.y;
    }
    // The point minus its foot is perp times the normal (-uy, ux), so the
    // point lies below its foot exactly where perp * ux < 0.
    double Deviation(SamplePoint p) const {
        const double wx = p.x - start.x, wy = p.y - start.y;
        const double perp = ux * wy - uy * wx;
        double e = std::fabs(perp) < kDeviationNoise ? 0.0 : std::fabs(perp);
        if (perp * ux < 0) e = -e;
        return endsLower ? -e : e;
    }
    // The foot lies at proj along the path, proj * uy above the start.
    double FootDistance(SamplePoint p) const {
        const double proj = (p.x - start.x) * ux + (p.y - start.y) * uy;
        const double footRise = proj * uy;
        const bool negative = endsLower ? footRise > 0 : footRise < 0;
        return negative ? -std::fabs(proj) : std::fabs(proj);
    }
};

void MeasureDeviations(std::span<const SamplePoint> p, std::span<const double> t,
                       TrajectoryMeasures& m) {
    const size_t n = p.size();
    const DirectPath path(p.front(), p.back());
    double sum = 0.0, twiceArea = 0.0;
    double prevE = 0.0, prevD = 0.0;
    m.MAD = m.MD_above = m.MD_below = 0.0;
    m.MAD_time = m.MD_above_time = m.MD_below_time = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double e = path.Deviation(p[i]), d = path.FootDistance(p[i]);
        const double time = t[i] - t[0];
        if (std::fabs(e) > std::fabs(m.MAD)) { m.MAD = e; m.MAD_time = time; }
        if (e > m.MD_above) { m.MD_above = e; m.MD_above_time = time; }
        if (e < m.MD_below) { m.MD_below = e; m.MD_below_time = time; }
        sum += e;
        if (i > 0) twiceArea += prevD * e - d * prevE;
        prevE = e;
        prevD = d;
    }
    // The closing edge, last point back to the first: the first point lies on
    // the path at its start (d = e = 0), so the term is 0 but kept for clarity.
    const double e0 = path.Deviation(p[0]), d0 = path.FootDistance(p[0]);
    twiceArea += prevD * e0 - d0 * prevE;
    m.AD = sum / double(n);
    m.AUC = -0.5 * twiceArea;
}

}  // namespace

TrajectoryMeasures MeasureTrajectory(std::span<const SamplePoint> p, std::span<const double> t) {
    TrajectoryMeasures m;
    const size_t n = std::min(p.size(), t.size());
    if (n == 0) return m;

    m.xpos_max = m.xpos_min = p[0].x;
    m.ypos_max = m.ypos_min = p[0].y;
    int xFlips = 0, yFlips = 0, xRev = 0, yRev = 0;
    int lastDx = 0, lastDy = 0, lastSx = Sign(p[0].x), lastSy = Sign(p[0].y);
    double idle = 0.0, dist = 0.0, velMax = NA, velMaxTime = NA, initiation = NA;
    for (size_t i = 1; i < n; ++i) {
        const SamplePoint a = p[i - 1], b = p[i];
        m.xpos_max = std::max(m.xpos_max, b.x);
        m.xpos_min = std::min(m.xpos_min, b.x);
        m.ypos_max = std::max(m.ypos_max, b.y);
        m.ypos_min = std::min(m.ypos_min, b.y);

        const int dx = Sign(b.x - a.x), dy = Sign(b.y - a.y);
        if (dx != 0) { xFlips += lastDx != 0 && dx != lastDx; lastDx = dx; }
        if (dy != 0) { yFlips += lastDy != 0 && dy != lastDy; lastDy = dy; }
        const int sx = Sign(b.x), sy = Sign(b.y);
        if (sx != 0) { xRev += lastSx != 0 && sx != lastSx; lastSx = sx; }
        if (sy != 0) { yRev += lastSy != 0 && sy != lastSy; lastSy = sy; }

        const double ex = b.x - a.x, ey = b.y - a.y;
        const double step = std::sqrt(ex * ex + ey * ey), dt = t[i] - t[i - 1];
        dist += step;
        if (step == 0.0) idle += dt;
        else if (std::isnan(initiation)) initiation = t[i - 1] - t[0];
        const double vel = step / dt;
        if (std::isnan(velMax) || vel > velMax) { velMax = vel; velMaxTime = t[i - 1] - t[0]; }
    }
    m.xpos_flips = xFlips;
    m.ypos_flips = yFlips;
    m.xpos_reversals = xRev;
    m.ypos_reversals = yRev;
    m.RT = t[n - 1] - t[0];
    m.initiation_time = initiation;
    m.idle_time = idle;
    m.total_dist = dist;
    m.vel_max = velMax;
    m.vel_max_time = velMaxTime;

    const bool directPath = n >= 2 && (p[0].x != p[n - 1].x || p[0].y != p[n - 1].y);
    if (directPath) MeasureDeviations(p.first(n), t.first(n), m);
    return m;
}

// ---- CSV ------------------------------------------------------------------------------

const std::vector<std::string>& MeasureColumns(Units units) {
    auto make = [](bool pixels) {
        std::vector<std::string> names = {"Recording", "Label", "FirstLine", "Lines"};
        for (const auto& c : kMeasureColumns) {
            std::string name = c.name;
            if (pixels && c.unit == PixelUnit::Length) name += "_px";
            if (pixels && c.unit == PixelUnit::Area) name += "_px2";
            if (pixels && c.unit == PixelUnit::Velocity) name += "_px_per_ms";
            names.push_back(std::move(name));
        }
        return names;
    };
    static const std::vector<std::string> grid = make(false), pixels = make(true);
    return units == Units::Grid ? grid : pixels;
}

TrajectoryMeasures MeasureInFrame(const SampleRecording& recording, const FrameMapping& frame) {
    if (frame.units() == Units::Grid) return MeasureTrajectory(recording.points, recording.timesMs);
    std::vector<SamplePoint> upward = frame.MapAll(recording.points, recording.firstLine);
    for (SamplePoint& p : upward) p.y = -p.y;
    TrajectoryMeasures m = MeasureTrajectory(upward, recording.timesMs);
    const double top = -m.ypos_min, bottom = -m.ypos_max;  // y downward again
    m.ypos_max = top;
    m.ypos_min = bottom;
    // A reversal is a crossing of the grid's axis, not of the frame's zero.
    const TrajectoryMeasures grid = MeasureTrajectory(recording.points, recording.timesMs);
    m.xpos_reversals = grid.xpos_reversals;
    m.ypos_reversals = grid.ypos_reversals;
    return m;
}

namespace {

// The common numbers of a recording printed straight from their digits, as
// %.10g would print them: whole numbers below 1e10 (times in ms) and values
// of at most six decimals from 1e-4 to 1e4 (the file's coordinates). Such a
// value has at most 10 significant digits, its double lies far closer to
// them than half a unit of the tenth, and %.10g writes it without exponent
// and without trailing zeros. Gives false for every other value.
bool AppendPlainNumber(std::string& out, double v) {
    const double a = std::fabs(v);
    uint64_t whole = 0, millionths = 0;
    if (a < 1e10 && a == std::floor(a)) {
        whole = uint64_t(a);
    } else if (a >= 1e-4 && a < 1e4) {
        const double n = std::nearbyint(a * 1e6);
        if (n / 1e6 != a) return false;
        whole = uint64_t(n) / 1'000'000;
        millionths = uint64_t(n) % 1'000'000;
    } else {
        return false;
    }
    char text[32];
    char* end = text;
    if (v < 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, whole).ptr;
    if (millionths) {
        *end++ = '.';
        for (uint64_t unit = 100'000; millionths; unit /= 10) {
            *end++ = char('0' + millionths / unit);
            millionths %= unit;
        }
    }
    out.append(text, end);
    return true;
}

}  // namespace

void AppendCsvNumber(std::string& out, double v) {
    if (std::isnan(v)) { out += "NA"; return; }
    if (v == 0.0) { out += '0'; return; }  // also -0
    if (AppendPlainNumber(out, v)) return;
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10);
    out.append(text, ec == std::errc() ? end : text);
}

void AppendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

namespace {

void AppendRow(std::string& out, const SampleRecording& r, const TrajectoryMeasures& m) {
    out += std::to_string(r.number);
    out += ',';
    if (r.entry && r.entry->label) AppendCsvField(out, ToValidUtf8(*r.entry->label));
    out += ',';
    out += std::to_string(r.firstLine);
    out += ',';
    out += std::to_string(r.Lines());
    for (const auto& c : kMeasureColumns) {
        out += ',';
        AppendCsvNumber(out, m.*c.value);
    }
    out += '\n';
}

}  // namespace

// ---- RunMeasures -------------------------------------------------------------------

int RunMeasures(const std::string& file, std::optional<int> periodMs, std::ostream& out,
                std::ostream& err, Units units) {
    std::string csv;
    for (size_t i = 0; i < MeasureColumns(units).size(); ++i) {
        if (i) csv += ',';
        csv += MeasureColumns(units)[i];
    }
    csv += '\n';
    std::optional<std::string> refused;  // the first recording the frame cannot take
    auto read = ForEachRecording(file, periodMs, [&](const SampleRecording& r) {
        if (refused) return;
        auto frame = FrameMapping::For(r, units, ToValidUtf8(FileNameOf(file)));
        if (auto* why = std::get_if<std::string>(&frame)) {
            refused = *why;
            return;
        }
        AppendRow(csv, r, MeasureInFrame(r, std::get<FrameMapping>(frame)));
    });
    if (const auto* failure = std::get_if<FileReadError>(&read)) {
        err << QP_PROGRAM_NAME ": " << failure->message << "\n";
        return failure->exitCode;
    }
    if (refused) {
        err << QP_PROGRAM_NAME ": " << *refused << "\n";
        return 1;
    }
    out << csv;
    return 0;
}

}  // namespace qp
