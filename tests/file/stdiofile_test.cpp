#include "platform/file/stdiofile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/failing_io.h"
#include "locale_env.h"
#include "temp_folder.h"

namespace {

constexpr UINT kAppend = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText;

class FileFixture : public ::testing::Test {
protected:
    std::string Read() const { return ReadFile(path); }
    off_t Size() const {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    TempFolder folder{"stdiofile"};
    const std::string dir = folder.Path();
    const std::string path = dir + "/samples.txt";
};

}  // namespace

TEST_F(FileFixture, AppendsCrLfLinesAfterExistingContentOnClose) {
    std::ofstream(path, std::ios::binary) << "earlier\r\n";
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAppend));
    file.WriteString("0.000000\t-0.000000\n");
    file.WriteString("0.500000\t0.500000\n");
    // Buffered: nothing new reaches the file before the buffer fills or closes.
    EXPECT_EQ(Read(), "earlier\r\n");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Read(), "earlier\r\n0.000000\t-0.000000\r\n0.500000\t0.500000\r\n");
}

TEST_F(FileFixture, CreatesAMissingFileAndLeavesItEmptyWithoutWrites) {
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAppend));
    file.Close();
    EXPECT_EQ(Size(), 0);
}

TEST_F(FileFixture, DestructorWritesOutTheBuffer) {
    {
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kAppend));
        file.WriteString("1\n");
    }
    EXPECT_EQ(Read(), "1\r\n");
}

TEST_F(FileFixture, FullBufferGoesOutWithoutClose) {
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAppend));
    const std::string line = "-3.732000\t1.044000\n";
    size_t lines = 0;
    while (Size() == 0) {
        file.WriteString(line.c_str());
        ++lines;
        ASSERT_LT(lines, 100000u);
    }
    EXPECT_GE(static_cast<size_t>(Size()), CStdioFile::kBufferSize);
    file.Close();
    EXPECT_EQ(static_cast<size_t>(Size()), lines * (line.size() + 1));
}

TEST_F(FileFixture, FailedOpensSayWhyAndLeaveNothingOpen) {
    CStdioFile holder;
    ASSERT_TRUE(holder.Open(path.c_str(), kAppend));

    struct Case { std::string path; int cause; } cases[] = {
        {path, CFileException::sharingViolation},          // another holder has it
        {dir, CFileException::accessDenied},                // a folder
        {dir + "/missing/x.txt", CFileException::fileNotFound},
    };
    for (const auto& c : cases) {
        CStdioFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), kAppend, &error)) << c.path;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_NE(std::string(error.GetErrorMessage()).find(c.path), std::string::npos);
        EXPECT_THROW(file.WriteString("x\n"), CFileException);
    }
    holder.Close();
    CStdioFile again;
    EXPECT_TRUE(again.Open(path.c_str(), kAppend)) << "the lock goes with the close";
}

TEST_F(FileFixture, FullDiskRaisesTheDiskFullTextAndKeepsAcceptedLines) {
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAppend));
    const std::string line = "0.004000\t0.004000\n";  // 19 bytes on disk
    {
        FileSizeLimit limit(100);
        int accepted = 0;
        bool failed = false;
        for (int i = 0; i < 2000 && !failed; ++i) {
            try {
                file.WriteString(line.c_str());
                ++accepted;
            } catch (const CFileException& e) {
                failed = true;
                EXPECT_EQ(e.m_cause, CFileException::diskFull);
                {
                    const LocaleEnv korean("ko_KR.UTF-8");
                    EXPECT_EQ(std::string(e.GetErrorMessage()), path + "에 액세스하는 동안 디스크가 꽉 찼습니다.");
                }
                const LocaleEnv english("en_US.UTF-8");
                EXPECT_EQ(std::string(e.GetErrorMessage()), "The disk became full while accessing " + path + ".");
            }
        }
        ASSERT_TRUE(failed);
        EXPECT_EQ(Size(), 100);  // as much as there was room for, a line cut short
        // Later lines fail again as soon as the buffer is full again.
        bool again = false;
        for (int i = 0; i < 100 && !again; ++i) {
            try {
                file.WriteString(line.c_str());
            } catch (const CFileException&) {
                again = true;
            }
        }
        EXPECT_TRUE(again);
        EXPECT_THROW(file.Close(), CFileException);
        EXPECT_TRUE(file.IsOpen()) << "a failed close keeps the lines for later";
        (void)accepted;
    }
    // Room again: everything accepted goes out, whole lines only.
    file.Close();
    const std::string content = Read();
    ASSERT_EQ(content.size() % 19, 0u) << "the line cut short was completed";
    for (size_t i = 0; i < content.size(); i += 19) ASSERT_EQ(content.substr(i, 19), "0.004000\t0.004000\r\n");
}
