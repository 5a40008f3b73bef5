// Counting lines: line feeds, a cut-short last line, files larger than one
// read, a missing file; and on an open descriptor, whether the last line is
// ended and that only the bytes asked for are read.
#include "platform/file/line_count.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "temp_folder.h"

namespace {

TEST(LineCount, CountsLineFeedsAndTellsWhetherTheLastLineIsEnded) {
    TempFolder folder("lines");
    const std::string path = folder / "f.txt";
    const std::string line = "0.500000\t-0.250000\r\n";
    const struct { std::string text; int64_t lines; bool ended; } cases[] = {
        {"", 0, true},
        {line, 1, true},
        {line + line + line, 3, true},
        {line + line + "0.5000", 2, false},            // a cut-short last line is no line
        {std::string(3 << 20, 'x') + "\n\n", 2, true},  // beyond one read
        {"\n" + std::string(3 << 20, 'x'), 1, false},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.text);
        EXPECT_EQ(CountLines(path), std::optional<int64_t>(c.lines)) << c.text.size();
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::optional<LineCount> counted = CountLines(fd, off_t(c.text.size()));
        ::close(fd);
        ASSERT_TRUE(counted.has_value());
        EXPECT_EQ(counted->lines, c.lines) << c.text.size();
        EXPECT_EQ(counted->lastLineEnded, c.ended) << c.text.size();
    }
    EXPECT_EQ(CountLines(folder / "missing.txt"), std::optional<int64_t>(0));
}

TEST(LineCount, ReadsOnlyTheBytesAskedForAndLeavesThePositionAlone) {
    TempFolder folder("lines");
    const std::string path = folder / "f.txt";
    WriteFile(path, "a\nb\nc");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1, SEEK_SET), 1);
    const std::optional<LineCount> firstTwo = CountLines(fd, 4);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1);
    const std::optional<LineCount> beyondTheEnd = CountLines(fd, 100);
    ::close(fd);
    ASSERT_TRUE(firstTwo && beyondTheEnd);
    EXPECT_EQ(firstTwo->lines, 2);
    EXPECT_TRUE(firstTwo->lastLineEnded);
    EXPECT_EQ(beyondTheEnd->lines, 2);
    EXPECT_FALSE(beyondTheEnd->lastLineEnded);
}

TEST(LineCount, AFolderCannotBeCounted) {
    TempFolder folder("lines");
    EXPECT_EQ(CountLines(folder.Path()), std::nullopt);
}

}  // namespace
