#include "platform/file/line_count.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

std::optional<LineCount> CountLines(int fd, off_t size) {
    std::vector<char> chunk(1 << 20);
    LineCount count;
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - at, static_cast<off_t>(chunk.size())));
        const ssize_t n = ::pread(fd, chunk.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // the file became shorter meanwhile
        count.lines += std::count(chunk.data(), chunk.data() + n, '\n');
        count.lastLineEnded = chunk[static_cast<size_t>(n - 1)] == '\n';
        at += n;
    }
    return count;
}

std::optional<std::int64_t> CountLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::optional<std::int64_t>(0) : std::nullopt;
    struct stat st{};
    std::optional<LineCount> count;
    if (::fstat(fd, &st) == 0) count = CountLines(fd, st.st_size);
    ::close(fd);
    if (!count) return std::nullopt;
    return count->lines;
}
