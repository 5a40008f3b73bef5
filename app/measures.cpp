// Trajectory measures: one pass over a recording's points, the recordings of
// a file from its sidecar, and the CSV the command line prints.
//
// Sections: one trajectory / line times and recordings / reading the file /
// CSV / RunMeasures.
#include "app/measures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>

#include "app/reader_limits.h"
#include "platform/file/regular_file.h"

namespace qp {

namespace {

constexpr double NA = kNA;

int Sign(double v) { return (v > 0) - (v < 0); }

// The measure columns of the CSV, in order, and where each value is kept.
struct MeasureColumn {
    const char* name;
    double TrajectoryMeasures::*value;
};
using TM = TrajectoryMeasures;
constexpr MeasureColumn kMeasureColumns[] = {
    {"xpos_max", &TM::xpos_max}, {"xpos_min", &TM::xpos_min},
    {"ypos_max", &TM::ypos_max}, {"ypos_min", &TM::ypos_min},
    {"MAD", &TM::MAD}, {"MAD_time", &TM::MAD_time},
    {"MD_above", &TM::MD_above}, {"MD_above_time", &TM::MD_above_time},
    {"MD_below", &TM::MD_below}, {"MD_below_time", &TM::MD_below_time},
    {"AD", &TM::AD}, {"AUC", &TM::AUC},
    {"xpos_flips", &TM::xpos_flips}, {"ypos_flips", &TM::ypos_flips},
    {"xpos_reversals", &TM::xpos_reversals}, {"ypos_reversals", &TM::ypos_reversals},
    {"RT", &TM::RT}, {"initiation_time", &TM::initiation_time}, {"idle_time", &TM::idle_time},
    {"total_dist", &TM::total_dist}, {"vel_max", &TM::vel_max}, {"vel_max_time", &TM::vel_max_time},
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

// ---- Line times and recordings -------------------------------------------------

std::vector<double> LineTimes(const RecordingSpan& span) {
    std::vector<double> times(size_t(std::max<int64_t>(0, span.lines)));
    // Ticks skipped after line L put every later line that many periods
    // later. Skips before the first line move all lines alike: no shift.
    std::vector<SkippedTicks> skips = span.skips;
    std::sort(skips.begin(), skips.end(),
              [](const SkippedTicks& a, const SkippedTicks& b) { return a.afterLine < b.afterLine; });
    auto next = std::find_if(skips.begin(), skips.end(),
                             [&](const SkippedTicks& s) { return s.afterLine >= span.firstLine; });
    int64_t shift = 0;
    for (size_t j = 0; j < times.size(); ++j) {
        const int64_t line = span.firstLine + int64_t(j);
        for (; next != skips.end() && next->afterLine < line; ++next) shift += next->count;
        times[j] = double(int64_t(j) + shift) * span.periodMs;
    }
    return times;
}

std::variant<std::vector<RecordingSpan>, std::string> RecordingsFromSidecar(
    const SidecarDocument& doc, int64_t fileLines) {
    std::vector<RecordingSpan> spans;
    const auto& entries = doc.recordings;
    for (size_t i = 0; i < entries.size(); ++i) {
        const RecordingEntry& r = entries[i];
        const int64_t end = r.firstLine + r.lineCount - 1;
        if (i > 0) {
            const RecordingEntry& prev = entries[i - 1];
            if (r.firstLine <= prev.firstLine + prev.lineCount - 1 || r.firstLine < prev.firstLine)
                return "recordings " + std::to_string(i) + " and " + std::to_string(i + 1) +
                       " of the sidecar overlap (lines " + std::to_string(prev.firstLine) + "+" +
                       std::to_string(prev.lineCount) + " and " + std::to_string(r.firstLine) + "+" +
                       std::to_string(r.lineCount) + ")";
        }
        if (end > fileLines)
            return "recording " + std::to_string(i + 1) + " of the sidecar ends at line " +
                   std::to_string(end) + ", the file holds " + std::to_string(fileLines) + " lines";
        RecordingSpan span{r.firstLine, r.lineCount, r.samplingPeriodMs, r.skippedTicks};
        if (r.stopReason == StopReasonText(StopReason::Recording) ||
            r.stopReason == StopReasonText(StopReason::Interrupted)) {
            const int64_t until = i + 1 < entries.size() ? entries[i + 1].firstLine - 1 : fileLines;
            span.lines = std::max(span.lines, until - r.firstLine + 1);
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

// ---- Reading the file --------------------------------------------------------------

namespace {

// A sample line longer than this cannot be one ("-1000000.000000" twice is
// 31 bytes); it is refused without being kept whole.
constexpr size_t kLongestSampleLine = 256;

// A regular file read from its start in pieces of 64 KiB, line by line: the
// memory of one piece and one line, whatever the file's size.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    // The next line without its line feed (its first kLongestSampleLine + 1
    // bytes at most), valid until the next call; false at the end of the
    // file or on an error (Error()).
    bool Next(std::string_view& line) {
        m_line.clear();
        for (;;) {
            if (m_pos == m_end && !Fill()) return false;
            const char* start = m_buffer.data() + m_pos;
            const char* feed = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
            const size_t piece = feed ? size_t(feed - start) : m_end - m_pos;
            m_line.append(start, std::min(piece, kLongestSampleLine + 1 - std::min(m_line.size(), kLongestSampleLine + 1)));
            m_pos += piece;
            if (feed) {
                ++m_pos;
                line = m_line;
                return true;
            }
        }
    }
    int Error() const { return m_error; }

private:
    bool Fill() {
        ssize_t n;
        do n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) m_error = errno;
        m_pos = 0;
        m_end = n > 0 ? size_t(n) : 0;
        return n > 0;
    }

    int m_fd;
    int m_error = 0;
    std::array<char, 1 << 16> m_buffer{};
    size_t m_pos = 0, m_end = 0;
    std::string m_line;
};

// What a first pass through the file finds: its whole lines, and whether
// its last byte ends a line.
struct FileScan {
    int64_t lines = 0;
    bool endsWhole = true;
    int error = 0;
};

FileScan ScanLines(int fd) {
    FileScan scan;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { scan.error = errno; break; }
        if (n == 0) break;
        scan.lines += std::count(buffer.data(), buffer.data() + n, '\n');
        scan.endsWhole = buffer[size_t(n) - 1] == '\n';
    }
    return scan;
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() { if (fd >= 0) ::close(fd); }
};

// "X<TAB>Y" with an optional CR at the end. Empty when it is a sample line,
// else why not.
std::string ParseSampleLine(std::string_view line, SamplePoint& p) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const char* const end = line.data() + line.size();
    auto [afterX, ecX] = std::from_chars(line.data(), end, p.x);
    if (ecX == std::errc::invalid_argument || afterX == end || *afterX != '\t' || line.size() > kLongestSampleLine)
        return "not a sample line (X<TAB>Y)";
    auto [afterY, ecY] = std::from_chars(afterX + 1, end, p.y);
    if (ecY == std::errc::invalid_argument || afterY != end) return "not a sample line (X<TAB>Y)";
    // Out of a double's range (ecX/ecY: result_out_of_range), not a number,
    // infinite or beyond the limit: refused by its text.
    const bool xOk = ecX == std::errc() && std::fabs(p.x) <= kMaxSampleMagnitude;
    const bool yOk = ecY == std::errc() && std::fabs(p.y) <= kMaxSampleMagnitude;
    if (xOk && yOk) return {};
    const std::string_view bad = xOk ? std::string_view(afterX + 1, size_t(end - afterX - 1))
                                     : std::string_view(line.data(), size_t(afterX - line.data()));
    return std::string(bad.substr(0, 40)) + " is not a sample value (a finite number from -1e6 to 1e6)";
}

// Why a recording's times cannot be worked out in range, or empty: its
// last line's place plus the ticks skipped before it, times its period,
// must stay within kMaxRecordingMs. Each count is at most 10^12 and the sum
// is checked as it grows, so nothing here overflows.
std::string CheckLength(const RecordingSpan& span, size_t number) {
    if (span.lines == 0) return {};
    const int64_t last = span.firstLine + span.lines - 1;
    int64_t ticks = span.lines - 1;
    for (const SkippedTicks& s : span.skips) {
        if (s.afterLine >= span.firstLine && s.afterLine < last) ticks += s.count;
        if (ticks > kMaxRecordingMs) break;
    }
    if (ticks <= kMaxRecordingMs / span.periodMs) return {};
    return "recording " + std::to_string(number) + " lasts more than " + std::to_string(kMaxRecordingMs) +
           " ms (its lines and skipped ticks times its period)";
}

}  // namespace

// ---- CSV ------------------------------------------------------------------------------

const std::vector<std::string>& MeasureColumns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names = {"Recording", "FirstLine", "Lines"};
        for (const auto& c : kMeasureColumns) names.push_back(c.name);
        return names;
    }();
    return columns;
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

namespace {

void AppendRow(std::string& out, size_t recording, const RecordingSpan& span,
               const TrajectoryMeasures& m) {
    out += std::to_string(recording);
    out += ',';
    out += std::to_string(span.firstLine);
    out += ',';
    out += std::to_string(span.lines);
    for (const auto& c : kMeasureColumns) {
        out += ',';
        AppendCsvNumber(out, m.*c.value);
    }
    out += '\n';
}

}  // namespace

// ---- ReadSampleFile ----------------------------------------------------------------

std::variant<std::vector<MarkerEntry>, FileReadError> ReadSampleFile(
    const std::string& file, std::optional<int> periodMs, const EachRecording& each) {
    const std::string shown = ToValidUtf8(file);
    // Only a regular file: a pipe would block, a device never end.
    const RegularFile opened = OpenRegularFile(file);
    if (opened.fd < 0)
        return FileReadError{1, "cannot read " + shown + ": " + RegularFileErrorText(opened.error)};
    const FdCloser closer{opened.fd};
    const FileScan scan = ScanLines(opened.fd);
    if (scan.error) return FileReadError{1, "cannot read " + shown + ": " + std::strerror(scan.error)};
    // The tool's own files always end with a whole line: a piece after the
    // last line feed is a line cut short, not something to leave out.
    if (!scan.endsWhole)
        return FileReadError{1, shown + ":" + std::to_string(scan.lines + 1) +
                                    ": the last line has no line end (the file was cut short?)"};
    const int64_t fileLines = scan.lines;

    std::vector<RecordingSpan> spans;
    std::vector<MarkerEntry> markers;
    const std::string sidecarPath = SidecarPathFor(file);
    LoadedSidecar sidecar = LoadSidecar(sidecarPath, FileNameOf(file));
    switch (sidecar.state) {
    case SidecarState::Ours: {
        auto found = RecordingsFromSidecar(sidecar.doc, fileLines);
        if (auto* message = std::get_if<std::string>(&found))
            return FileReadError{1, ToValidUtf8(sidecarPath) + " disagrees with " + shown + ": " + *message};
        spans = std::move(std::get<std::vector<RecordingSpan>>(found));
        markers = std::move(sidecar.doc.markers);
        for (size_t r = 0; r < spans.size(); ++r)
            if (std::string tooLong = CheckLength(spans[r], r + 1); !tooLong.empty())
                return FileReadError{1, ToValidUtf8(sidecarPath) + ": " + tooLong};
        break;
    }
    case SidecarState::Malformed:
    case SidecarState::Unreadable:
    case SidecarState::TooLarge:
        return FileReadError{1, ToValidUtf8(sidecar.detail)};
    case SidecarState::Missing:
    case SidecarState::Foreign:
        if (!periodMs)
            return FileReadError{2, shown + " has no sidecar of this tool; give the sampling period with --period MS"};
        if (*periodMs < 1) return FileReadError{2, "the period must be at least 1 ms"};
        if (fileLines == 0) return FileReadError{1, shown + " holds no whole line"};
        spans.push_back({1, fileLines, *periodMs, {}});
        break;
    }

    // The second pass: the recordings come in the order of their lines (the
    // sidecar's entries do not overlap).
    std::vector<SamplePoint> points;
    std::optional<LineReader> reader;
    int64_t line = 1;  // the next line the reader gives
    std::string_view text;
    auto next = [&]() -> std::optional<FileReadError> {
        if (reader->Next(text)) return std::nullopt;
        if (reader->Error()) return FileReadError{1, "cannot read " + shown + ": " + std::strerror(reader->Error())};
        return FileReadError{1, shown + " became shorter while it was read"};
    };
    for (const RecordingSpan& span : spans) {
        // From the start again where an entry of no lines sits before the
        // line reached.
        if (!reader || span.firstLine < line) {
            if (::lseek(opened.fd, 0, SEEK_SET) != 0)
                return FileReadError{1, "cannot read " + shown + ": " + std::strerror(errno)};
            reader.emplace(opened.fd);
            line = 1;
        }
        for (; line < span.firstLine; ++line)
            if (auto failed = next()) return *failed;
        points.resize(size_t(span.lines));
        for (int64_t j = 0; j < span.lines; ++j, ++line) {
            if (auto failed = next()) return *failed;
            if (std::string why = ParseSampleLine(text, points[size_t(j)]); !why.empty())
                return FileReadError{1, shown + ":" + std::to_string(line) + ": " + why};
        }
        each(span, points);
    }
    return markers;
}

// ---- RunMeasures -------------------------------------------------------------------

int RunMeasures(const std::string& file, std::optional<int> periodMs, std::ostream& out,
                std::ostream& err) {
    std::string csv;
    for (size_t i = 0; i < MeasureColumns().size(); ++i) {
        if (i) csv += ',';
        csv += MeasureColumns()[i];
    }
    csv += '\n';
    size_t recording = 0;
    auto read = ReadSampleFile(file, periodMs, [&](const RecordingSpan& span, std::span<const SamplePoint> points) {
        AppendRow(csv, ++recording, span, MeasureTrajectory(points, LineTimes(span)));
    });
    if (const auto* failure = std::get_if<FileReadError>(&read)) {
        err << "quillPath1_v1: " << failure->message << "\n";
        return failure->exitCode;
    }
    out << csv;
    return 0;
}

}  // namespace qp
