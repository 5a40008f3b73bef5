// Counting the lines of a file: the line feeds it holds, and whether its last
// line is ended. The sample writer counts what a target holds when it opens
// it; the sidecar's journal counts a target it is given without a count.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

struct LineCount {
    std::int64_t lines = 0;    // line feeds
    bool lastLineEnded = true;  // an empty file has no open line
};

// The first `size` bytes of the open file fd, read from offset 0 with pread
// (the file position is left alone, so an appending descriptor will do).
// nullopt with errno set when a read fails.
std::optional<LineCount> CountLines(int fd, off_t size);

// The lines of the file at path: 0 for a file that does not exist; nullopt
// when it exists and cannot be read.
std::optional<std::int64_t> CountLines(const std::string& path);
