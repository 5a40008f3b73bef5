// The sample-file reader: the recordings a sidecar describes, line times,
// and one walk through the file's lines.
//
// Sections: the recordings and their times / the file's bytes and lines /
// reading.
#include "app/analysis/sample_reader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/sidecar/reader_limits.h"
#include "platform/file/regular_file.h"

namespace qp {

// ---- The recordings and their times ------------------------------------------------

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

std::vector<unsigned> LineButtons(const SampleRecording& r) {
    std::vector<unsigned> masks(r.points.size(), 0);
    if (!r.entry || !r.entry->buttonsAtStart) return masks;
    unsigned held = *r.entry->buttonsAtStart;
    auto change = r.entry->buttons.begin();
    const auto end = r.entry->buttons.end();
    for (size_t j = 0; j < masks.size(); ++j) {
        const int64_t line = r.firstLine + int64_t(j);
        for (; change != end && change->line <= line; ++change) {
            const unsigned bit = 1u << change->button;
            held = change->down ? held | bit : held & ~bit;
        }
        masks[j] = held;
    }
    return masks;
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
        // A running entry (the tool was killed and the file not chosen
        // since) is behind by up to a save's interval: the lines after it
        // are its. An interrupted one was counted from the file's whole
        // lines when it was repaired, and keeps that count (a half line
        // ended after it lies outside every recording).
        if (r.stopReason == StopReasonText(StopReason::Recording)) {
            const int64_t until = i + 1 < entries.size() ? entries[i + 1].firstLine - 1 : fileLines;
            span.lines = std::max(span.lines, until - r.firstLine + 1);
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

// ---- The file's bytes and lines ----------------------------------------------------------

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

// ---- Reading --------------------------------------------------------------------------------

std::variant<std::vector<MarkerEntry>, FileReadError> ForEachRecording(const std::string& file,
                                                                       std::optional<int> periodMs,
                                                                       const EachRecording& each) {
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
    std::vector<RecordingEntry> entries;
    std::vector<MarkerEntry> markers;
    const std::string sidecarPath = SidecarPathFor(file);
    LoadedSidecar sidecar = LoadSidecar(sidecarPath, FileNameOf(file));
    switch (sidecar.state) {
    case SidecarState::Ours: {
        auto found = RecordingsFromSidecar(sidecar.doc, fileLines);
        if (auto* message = std::get_if<std::string>(&found))
            return FileReadError{1, ToValidUtf8(sidecarPath) + " disagrees with " + shown + ": " + *message};
        spans = std::move(std::get<std::vector<RecordingSpan>>(found));
        entries = std::move(sidecar.doc.recordings);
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
    SampleRecording recording;
    std::optional<LineReader> reader;
    int64_t line = 1;  // the next line the reader gives
    std::string_view text;
    auto next = [&]() -> std::optional<FileReadError> {
        if (reader->Next(text)) return std::nullopt;
        if (reader->Error()) return FileReadError{1, "cannot read " + shown + ": " + std::strerror(reader->Error())};
        return FileReadError{1, shown + " became shorter while it was read"};
    };
    for (size_t r = 0; r < spans.size(); ++r) {
        const RecordingSpan& span = spans[r];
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
        recording.number = int(r + 1);
        recording.firstLine = span.firstLine;
        recording.periodMs = span.periodMs;
        recording.skips = span.skips;
        recording.entry = r < entries.size() ? std::optional<RecordingEntry>(entries[r]) : std::nullopt;
        recording.points.resize(size_t(span.lines));
        for (int64_t j = 0; j < span.lines; ++j, ++line) {
            if (auto failed = next()) return *failed;
            if (std::string why = ParseSampleLine(text, recording.points[size_t(j)]); !why.empty())
                return FileReadError{1, shown + ":" + std::to_string(line) + ": " + why};
        }
        recording.timesMs = LineTimes(span);
        each(recording);
    }
    return markers;
}

std::variant<SampleFileContents, FileReadError> ReadSampleFile(const std::string& file,
                                                               std::optional<int> periodMs) {
    SampleFileContents contents;
    auto read = ForEachRecording(file, periodMs,
                                 [&](const SampleRecording& r) { contents.recordings.push_back(r); });
    if (auto* failure = std::get_if<FileReadError>(&read)) return std::move(*failure);
    contents.markers = std::move(std::get<std::vector<MarkerEntry>>(read));
    return contents;
}

}  // namespace qp
