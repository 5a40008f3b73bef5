// The sample-file reader: the recordings a sidecar describes, line times,
// and one walk through the file's lines.
//
// Sections: the recordings and their times / the file's bytes and lines /
// reading.
#include "app/sample_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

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

// ---- The file's bytes and lines ----------------------------------------------------------

namespace {

// The bytes of a file: mapped when it is a regular file, else read.
class FileText {
public:
    FileText() = default;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() {
        if (m_map) ::munmap(m_map, m_size);
    }

    bool Open(const std::string& path, std::string& error) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) { error = std::strerror(errno); return false; }
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            error = std::strerror(EISDIR);
            return false;
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (map != MAP_FAILED) {
                m_map = map;
                m_size = size_t(st.st_size);
                ::close(fd);
                return true;
            }
        }
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) { error = std::strerror(errno); ::close(fd); return false; }
            if (n == 0) break;
            m_copy.append(buffer, size_t(n));
        }
        ::close(fd);
        return true;
    }
    std::string_view View() const {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_size) : std::string_view(m_copy);
    }

private:
    void* m_map = nullptr;
    size_t m_size = 0;
    std::string m_copy;
};

// "X<TAB>Y" with an optional CR before the line feed; finite numbers only.
bool ParseSampleLine(const char* begin, const char* end, SamplePoint& p) {
    if (end > begin && end[-1] == '\r') --end;
    auto [afterX, ecX] = std::from_chars(begin, end, p.x);
    if (ecX != std::errc() || afterX == end || *afterX != '\t') return false;
    auto [afterY, ecY] = std::from_chars(afterX + 1, end, p.y);
    return ecY == std::errc() && afterY == end && std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// ---- Reading --------------------------------------------------------------------------------

std::variant<std::vector<MarkerEntry>, FileReadError> ForEachRecording(const std::string& file,
                                                                       std::optional<int> periodMs,
                                                                       const EachRecording& each) {
    const std::string shown = ToValidUtf8(file);
    FileText content;
    std::string error;
    if (!content.Open(file, error)) return FileReadError{1, "cannot read " + shown + ": " + error};
    const std::string_view text = content.View();
    // Lines end with a line feed; a last piece without one is no line.
    const int64_t fileLines = std::count(text.begin(), text.end(), '\n');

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
        break;
    }
    case SidecarState::Malformed:
    case SidecarState::Unreadable:
        return FileReadError{1, ToValidUtf8(sidecar.detail)};
    case SidecarState::Missing:
    case SidecarState::Foreign:
        if (!periodMs)
            return FileReadError{2, shown + " has no sidecar of this tool; give the sampling period with --period MS"};
        if (*periodMs < 1) return FileReadError{2, "the period must be at least 1 ms"};
        spans.push_back({1, fileLines, *periodMs, {}});
        break;
    }

    // One walk through the file: the recordings come in the order of their
    // lines (the sidecar's entries do not overlap).
    SampleRecording recording;
    size_t pos = 0;
    int64_t line = 1;  // the line that starts at pos
    auto lineEnd = [&] {
        return size_t(static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos)) -
                      text.data());
    };
    for (size_t r = 0; r < spans.size(); ++r) {
        const RecordingSpan& span = spans[r];
        if (span.firstLine < line) { pos = 0; line = 1; }  // an empty entry may sit at the same line
        for (; line < span.firstLine; ++line) pos = lineEnd() + 1;
        recording.number = int(r + 1);
        recording.firstLine = span.firstLine;
        recording.periodMs = span.periodMs;
        recording.skips = span.skips;
        recording.entry = r < entries.size() ? std::optional<RecordingEntry>(entries[r]) : std::nullopt;
        recording.points.resize(size_t(span.lines));
        for (int64_t j = 0; j < span.lines; ++j, ++line) {
            const size_t end = lineEnd();
            if (!ParseSampleLine(text.data() + pos, text.data() + end, recording.points[size_t(j)]))
                return FileReadError{1, shown + ":" + std::to_string(line) + ": not a sample line (X<TAB>Y)"};
            pos = end + 1;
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
