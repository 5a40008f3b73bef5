// Trajectories as CSV: the long format, the time normalisation, and the
// entry point that reads a file through the sample reader.
//
// Sections: time normalisation / CSV rows / RunTrajectories.
#include "app/analysis/trajectories.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "app/analysis/sample_reader.h"
#include "app/common/version.h"

namespace qp {

// ---- Time normalisation -------------------------------------------------------

namespace {

// Times and coordinates in order of time, one entry per time.
struct Series {
    std::vector<double> t, x, y;
};

// R's approx first orders the points by time and takes points of equal time
// as their mean. The tool's own files have strictly increasing times, so
// that is the path without sorting.
Series Regularized(std::span<const SamplePoint> p, std::span<const double> t) {
    const size_t n = std::min(p.size(), t.size());
    Series s;
    s.t.reserve(n);
    s.x.reserve(n);
    s.y.reserve(n);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    if (!std::is_sorted(t.begin(), t.begin() + ptrdiff_t(n)))
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t[a] < t[b]; });
    for (size_t k = 0; k < n;) {
        size_t end = k;
        double sx = 0.0, sy = 0.0;
        for (; end < n && t[order[end]] == t[order[k]]; ++end) {
            sx += p[order[end]].x;
            sy += p[order[end]].y;
        }
        const double count = double(end - k);
        s.t.push_back(t[order[k]]);
        s.x.push_back(end - k == 1 ? sx : sx / count);
        s.y.push_back(end - k == 1 ? sy : sy / count);
        k = end;
    }
    return s;
}

// approx's value at v between entries i and i + 1 (v within them): a
// point's own value at its own time, else the linear interpolation.
double Interpolate(const std::vector<double>& xs, const std::vector<double>& ys, size_t i, double v) {
    const size_t j = i + 1;
    if (v == xs[j]) return ys[j];
    if (v == xs[i]) return ys[i];
    return ys[i] + (ys[j] - ys[i]) * ((v - xs[i]) / (xs[j] - xs[i]));
}

}  // namespace

std::vector<NormalizedPoint> TimeNormalize(std::span<const SamplePoint> points,
                                           std::span<const double> timesMs, int steps) {
    if (steps < 2) return {};
    const Series s = Regularized(points, timesMs);
    const size_t m = s.t.size();
    if (m < 2) return {};
    // The times as R's seq(first, last, length.out = steps) makes them: both
    // ends exact, the others first + k * by.
    const double first = s.t.front(), last = s.t.back();
    const double by = (last - first) / double(steps - 1);
    std::vector<NormalizedPoint> out(static_cast<size_t>(steps));
    size_t i = 0;  // the entry at or before the current time, at most m - 2
    for (int k = 0; k < steps; ++k) {
        const double v = k == 0 ? first : k == steps - 1 ? last : first + double(k) * by;
        while (i + 2 < m && s.t[i + 1] <= v) ++i;
        out[size_t(k)] = {Interpolate(s.t, s.t, i, v), Interpolate(s.t, s.x, i, v),
                          Interpolate(s.t, s.y, i, v)};
    }
    return out;
}

// ---- CSV rows -------------------------------------------------------------------

namespace {

// "file,mt_id," of every row of a recording.
std::string RowStart(const std::string& fileField, size_t recording) {
    std::string start = fileField;
    start += ',';
    start += std::to_string(recording);
    start += ',';
    return start;
}

// "timestamps,xpos,ypos,buttons" and the line end, the part every row shares.
// Coordinates in grid units as the measures print numbers; in pixels as
// frames.h prints them.
void AppendRowEnd(std::string& csv, double timeMs, double x, double y, unsigned buttons, bool pixels) {
    AppendCsvNumber(csv, timeMs);
    csv += ',';
    if (pixels) {
        AppendFrameNumber(csv, x);
        csv += ',';
        AppendFrameNumber(csv, y);
    } else {
        AppendCsvNumber(csv, x);
        csv += ',';
        AppendCsvNumber(csv, y);
    }
    csv += ',';
    csv += char('0' + buttons);
    csv += '\n';
}

void AppendLongRows(std::string& csv, const std::string& rowStart, std::span<const SamplePoint> points,
                    std::span<const double> timesMs, std::span<const unsigned> buttons, bool pixels) {
    for (size_t i = 0; i < points.size(); ++i) {
        csv += rowStart;
        AppendRowEnd(csv, timesMs[i], points[i].x, points[i].y, buttons[i], pixels);
    }
}

// Each row's buttons: those of the last line at or before its time (the
// nearest earlier reading; buttons are not interpolated).
void AppendNormalizedRows(std::string& csv, const std::string& rowStart,
                          const std::vector<NormalizedPoint>& points, std::span<const double> timesMs,
                          std::span<const unsigned> buttons, bool pixels) {
    size_t line = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        while (line + 1 < timesMs.size() && timesMs[line + 1] <= points[k].timeMs) ++line;
        csv += rowStart;
        csv += std::to_string(k + 1);
        csv += ',';
        AppendRowEnd(csv, points[k].timeMs, points[k].x, points[k].y, buttons[line], pixels);
    }
}

}  // namespace

// ---- RunTrajectories -------------------------------------------------------------

int RunTrajectories(const std::string& file, std::optional<int> periodMs,
                    std::optional<int> normalizeSteps, std::ostream& out, std::ostream& err, Units units) {
    std::string fileField;
    AppendCsvField(fileField, ToValidUtf8(FileNameOf(file)));
    const bool pixels = units != Units::Grid;
    const char* const position = pixels ? "xpos_px,ypos_px,buttons\n" : "xpos,ypos,buttons\n";
    std::string csv = normalizeSteps ? "file,mt_id,steps,timestamps," : "file,mt_id,timestamps,";
    csv += position;
    std::string notes;  // recordings left out, told only when the file was read
    std::optional<std::string> refused;  // the first recording the frame cannot take
    auto read = ForEachRecording(file, periodMs, [&](const SampleRecording& r) {
        if (refused) return;
        auto frame = FrameMapping::For(r, units, ToValidUtf8(FileNameOf(file)));
        if (auto* why = std::get_if<std::string>(&frame)) {
            refused = *why;
            return;
        }
        std::vector<SamplePoint> mapped;
        if (pixels) mapped = std::get<FrameMapping>(frame).MapAll(r.points, r.firstLine);
        const std::vector<SamplePoint>& points = pixels ? mapped : r.points;
        const std::string rowStart = RowStart(fileField, size_t(r.number));
        const std::vector<unsigned> buttons = LineButtons(r);
        if (!normalizeSteps) {
            // Room for the rows at once, growing geometrically over recordings.
            const size_t need = csv.size() + points.size() * (rowStart.size() + 32);
            if (need > csv.capacity()) csv.reserve(std::max(need, 2 * csv.capacity()));
            AppendLongRows(csv, rowStart, points, r.timesMs, buttons, pixels);
            return;
        }
        const std::vector<NormalizedPoint> normalized = TimeNormalize(points, r.timesMs, *normalizeSteps);
        if (normalized.empty()) {
            notes += QP_PROGRAM_NAME ": recording " + std::to_string(r.number) + " of " +
                     ToValidUtf8(FileNameOf(file)) + " has " + std::to_string(r.points.size()) +
                     (r.points.size() == 1 ? " line" : " lines") + " and cannot be normalised; left out\n";
            return;
        }
        AppendNormalizedRows(csv, rowStart, normalized, r.timesMs, buttons, pixels);
    });
    if (const auto* failure = std::get_if<FileReadError>(&read)) {
        err << QP_PROGRAM_NAME ": " << failure->message << "\n";
        return failure->exitCode;
    }
    if (refused) {
        err << QP_PROGRAM_NAME ": " << *refused << "\n";
        return 1;
    }
    err << notes;
    out << csv;
    return 0;
}

}  // namespace qp
