// The sample file writer: what an open finds and mends, what it refuses,
// errors as values with their classes and texts, whole lines after any
// failure, and the syncing thread.
#include "platform/file/sample_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "file/failing_io.h"
#include "locale_env.h"
#include "platform/file/stdiofile.h"
#include "temp_folder.h"

namespace {

using Kind = SampleFileError::Kind;
const std::string kLine = "0.004000\t0.004000";  // 19 bytes with CR LF

class WriterTest : public ::testing::Test {
protected:
    std::string Read() const { return ReadFile(path); }
    void Put(const std::string& content) const { WriteFile(path, content); }
    static std::string Lines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += kLine + "\r\n";
        return s;
    }
    TempFolder folder{"writer"};
    const std::string dir = folder.Path();
    const std::string path = dir + "/samples.txt";
};

// Waits for a condition that another thread brings about (no timing checked).
template <class F>
bool Eventually(F condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

}  // namespace

// ------------------------------------------------------------ open, mending

TEST_F(WriterTest, OpenCountsTheLinesThereAndEndsAnUnendedLastOne) {
    const std::string big((1 << 20) + 7000, 'x');  // longer than one read
    struct Case { const char* name; bool exists; std::string before; int lines; std::string after; bool ended; } cases[] = {
        {"missing", false, "", 0, "", false},
        {"empty", true, "", 0, "", false},
        {"ended", true, "a\r\nb\r\n", 2, "a\r\nb\r\n", false},
        {"line feed only", true, "a\n", 1, "a\n", false},
        {"unended", true, "a\r\nb", 2, "a\r\nb\r\n", true},
        {"one byte", true, "z", 1, "z\r\n", true},
        {"long, unended", true, "a\n" + big, 2, "a\n" + big + "\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        if (c.exists) Put(c.before);
        SampleWriter w;
        ASSERT_FALSE(w.Open(path));
        EXPECT_TRUE(w.IsOpen());
        EXPECT_EQ(w.LinesAtOpen(), c.lines);
        EXPECT_EQ(Read(), c.after) << "mended before any sample";
        EXPECT_EQ(w.EndedHalfLineAtOpen(), c.ended);
        ASSERT_FALSE(w.WriteLine(kLine));
        EXPECT_EQ(w.Lines(), c.lines + 1);
        EXPECT_FALSE(w.Close());
        EXPECT_EQ(Read(), c.after + Lines(1));
        EXPECT_EQ(w.Lines(), c.lines + 1) << "kept after the close";
    }
}

TEST_F(WriterTest, EachLineReachesTheFileWhenItIsWritten) {
    SampleWriter w;
    ASSERT_FALSE(w.Open(path));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_FALSE(w.WriteLine(kLine));
        EXPECT_EQ(Read(), Lines(i)) << "no buffer in between";
    }
}

TEST_F(WriterTest, ASymbolicLinkToAFileIsFollowed) {
    Put("a\r\n");
    const std::string link = dir + "/link.txt";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    SampleWriter w;
    ASSERT_FALSE(w.Open(link));
    EXPECT_EQ(w.LinesAtOpen(), 1);
    ASSERT_FALSE(w.WriteLine(kLine));
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(Read(), "a\r\n" + Lines(1));
}

// Each of these would make a blocking open wait for good (a pipe without a
// reader) or is no file to append to; all are refused at once.
TEST_F(WriterTest, AnythingButARegularFileIsRefusedWithItsPath) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string fifo = dir + "/fifo", sock = dir + "/sock", linkToFifo = dir + "/to_fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    for (const std::string& p : {fifo, linkToFifo, sock, dir, std::string("/dev/null")}) {
        SCOPED_TRACE(p);
        SampleWriter w;
        auto e = w.Open(p);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, Kind::NotRegularFile);
        EXPECT_EQ(e->path, p);
        EXPECT_NE(std::string(e->Message()).find(p + "은(는) 일반 파일이 아니어서"), std::string::npos)
            << e->Message().GetString();
        EXPECT_FALSE(w.IsOpen());
        auto write = w.WriteLine(kLine);
        ASSERT_TRUE(write);
        EXPECT_EQ(write->osError, EBADF);
    }
    close(s);
}

TEST_F(WriterTest, ASecondHolderIsRefusedUntilTheFirstCloses) {
    SampleWriter first, second;
    CStdioFile other;  // the lock is the one the text file takes as well
    ASSERT_FALSE(first.Open(path));
    auto e = second.Open(path);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::Other);
    CFileException expected(CFileException::sharingViolation, EWOULDBLOCK, path.c_str());
    EXPECT_EQ(e->Message(), expected.GetErrorMessage());
    EXPECT_FALSE(other.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_FALSE(first.Close());
    EXPECT_FALSE(second.Open(path));
}

TEST_F(WriterTest, FailedOpensSayWhy) {
    const std::string missing = dir + "/missing/x.txt";
    SampleWriter w;
    auto e = w.Open(missing);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->osError, ENOENT);
    EXPECT_EQ(e->Message(), CFileException(CFileException::fileNotFound, ENOENT, missing.c_str()).GetErrorMessage());
}

// Check says what Open would refuse, before the program has a window, and
// leaves every file as it was: nothing created, no line end added. Each case
// is checked, the folder compared, then opened for real.
TEST_F(WriterTest, CheckRefusesWhatOpenWouldAndChangesNothing) {
    auto listing = [&] {
        std::string out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out += e.path().filename().string() + "=" + (e.is_regular_file() ? ReadFile(e.path().string()) : "?") + ";";
        return out;
    };
    SampleWriter holder;
    struct Case {
        const char* what;
        std::string path;
        std::function<void()> setUp;
        std::optional<int> err;  // nullopt: may be opened
        Kind kind;
    };
    const Case cases[] = {
        {"a missing file", dir + "/new.txt", [] {}, std::nullopt, Kind::Other},
        {"a last line without its end", dir + "/a.txt", [&] { std::ofstream(dir + "/a.txt") << "0.1\t0.2"; },
         std::nullopt, Kind::Other},
        {"a missing folder", dir + "/no/new.txt", [] {}, ENOENT, Kind::Other},
        {"a file as folder", dir + "/a.txt/new.txt", [] {}, ENOTDIR, Kind::Other},
        {"a named pipe", dir + "/pipe", [&] { ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0); }, ENXIO,
         Kind::NotRegularFile},
        {"a folder", dir, [] {}, EISDIR, Kind::NotRegularFile},
        {"another holder's file", path, [&] { ASSERT_FALSE(holder.Open(path)); }, EWOULDBLOCK, Kind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        const std::string before = listing();
        const SampleWriter::Error checked = SampleWriter::Check(c.path);
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(checked.has_value(), c.err.has_value());
        if (checked && c.err) {
            EXPECT_EQ(checked->osError, *c.err);
            EXPECT_EQ(checked->kind, c.kind);
            EXPECT_EQ(checked->path, c.path);
        }
        SampleWriter w;
        const SampleWriter::Error opened = w.Open(c.path);
        EXPECT_EQ(opened.has_value(), checked.has_value()) << "Open and Check disagree";
        if (opened && checked) {
            EXPECT_EQ(opened->Message(), checked->Message());
        }
    }
    // Read-only folders and files refuse only a process without the right to
    // override them.
    if (geteuid() != 0) {
        const std::string locked = dir + "/locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
        const SampleWriter::Error e = SampleWriter::Check(locked + "/new.txt");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->osError, EACCES);
    }
}

// --------------------------------------------------------- error classes

TEST_F(WriterTest, ErrorsAreClassedAndWordedLikeTheFileErrors) {
    const LocaleEnv korean("ko_KR.UTF-8");
    struct Case { int err; Kind kind; int cause; } cases[] = {
        {ENOSPC, Kind::NoSpace, CFileException::diskFull},
        {EDQUOT, Kind::NoSpace, CFileException::diskFull},
        {EFBIG, Kind::NoSpace, CFileException::diskFull},
        {EIO, Kind::Other, CFileException::hardIO},
        {EACCES, Kind::Other, CFileException::accessDenied},
        {EBADF, Kind::Other, CFileException::genericException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const SampleFileError e = SampleFileError::FromErrno(c.err, path);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.Message(), CFileException(c.cause, c.err, path.c_str()).GetErrorMessage());
    }
    EXPECT_EQ(SampleFileError::FromErrno(ENOSPC, path).Message(), path + "에 액세스하는 동안 디스크가 꽉 찼습니다.");
}

// A disk that fills in the middle of a line, for each kind of error: the
// part that went out is cut off again, the line count stays, and once there
// is room the next line follows the last whole one.
TEST_F(WriterTest, AFailedWriteLeavesOnlyWholeLines) {
    struct Case { int err; long room; int truncateErr; Kind kind; } cases[] = {
        {ENOSPC, 0, 0, Kind::NoSpace},   // nothing of the line went out
        {ENOSPC, 7, 0, Kind::NoSpace},   // seven bytes of it did
        {EDQUOT, 18, 0, Kind::NoSpace},  // all but the line feed
        {EFBIG, 1, 0, Kind::NoSpace},
        {EIO, 5, 0, Kind::Other},
        {ENOSPC, 5, EIO, Kind::Other},   // the cut failed: the file must close
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.err) + " room " + std::to_string(c.room));
        unlink(path.c_str());
        FailingIo io;
        SampleWriter w;
        w.UseIo(&io);
        ASSERT_FALSE(w.Open(path));
        ASSERT_FALSE(w.WriteLine(kLine));
        io.room = c.room;
        io.fullErr = c.err;
        io.truncateErr = c.truncateErr;
        auto e = w.WriteLine(kLine);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->osError, c.err);
        EXPECT_EQ(e->path, path);
        EXPECT_EQ(w.Lines(), 1);
        if (c.truncateErr) continue;
        EXPECT_EQ(Read(), Lines(1));
        io.room = -1;  // room again
        ASSERT_FALSE(w.WriteLine(kLine));
        EXPECT_EQ(Read(), Lines(2));
        EXPECT_EQ(w.Lines(), 2);
    }
}

TEST_F(WriterTest, AnInterruptedWriteIsRepeated) {
    FailingIo io;
    io.interruptions = 2;
    SampleWriter w;
    w.UseIo(&io);
    ASSERT_FALSE(w.Open(path));
    ASSERT_FALSE(w.WriteLine(kLine));
    EXPECT_EQ(Read(), Lines(1));
}

// The real system: a file size limit makes a write stop inside a line and the
// rest fail with EFBIG, as a full disk does; no root needed.
TEST_F(WriterTest, AFileSizeLimitStopsAtTheLastWholeLine) {
    SampleWriter w;
    ASSERT_FALSE(w.Open(path));
    std::optional<SampleFileError> e;
    {
        FileSizeLimit limit(100);  // five lines of 19 bytes and 5 bytes of the sixth
        for (int i = 0; i < 10 && !e; ++i) e = w.WriteLine(kLine);
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::NoSpace);
    EXPECT_EQ(e->osError, EFBIG);
    EXPECT_EQ(w.Lines(), 5);
    EXPECT_EQ(Read(), Lines(5));
    ASSERT_FALSE(w.WriteLine(kLine)) << "the limit is gone: writing goes on";
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(Read(), Lines(6));
}

// ----------------------------------------------------- syncing and closing

TEST_F(WriterTest, TheSyncingThreadSyncsWhileLinesComeInAndNeverAClosedDescriptor) {
    FailingIo io;
    SampleWriter w;
    w.UseIo(&io);
    w.SetSyncInterval(std::chrono::milliseconds(1));
    int written = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_FALSE(w.Open(path));
        const size_t before = io.Syncs();
        ASSERT_TRUE(Eventually([&] {
            EXPECT_FALSE(w.WriteLine(kLine));
            ++written;
            return io.Syncs() > before;
        })) << "no sync while lines came in";
        ASSERT_FALSE(w.Close());
    }
    EXPECT_FALSE(io.SyncedAClosedDescriptor());
    EXPECT_EQ(Read(), Lines(written));
}

// Close syncs and closes; whatever fails, the file is closed afterwards and
// the lines written stay counted.
TEST_F(WriterTest, CloseSyncsAndAFailureStillLeavesTheFileClosed) {
    struct Case { const char* name; int syncErr, closeErr, expected; } cases[] = {
        {"clean", 0, 0, 0},
        {"sync fails", EIO, 0, EIO},
        {"sync finds the disk full", ENOSPC, 0, ENOSPC},
        {"close fails", 0, EIO, EIO},
        {"both fail: the first error", EDQUOT, EIO, EDQUOT},
        {"close interrupted: nothing lost", 0, EINTR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingIo io;
        SampleWriter w;
        w.UseIo(&io);
        ASSERT_FALSE(w.Open(path));
        ASSERT_FALSE(w.WriteLine(kLine));
        const size_t syncs = io.Syncs();
        io.syncErr = c.syncErr;
        io.closeErr = c.closeErr;
        auto e = w.Close();
        EXPECT_GT(io.Syncs(), syncs);
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(e ? e->osError : 0, c.expected);
        EXPECT_EQ(w.Lines(), w.LinesAtOpen() + 1);
        EXPECT_FALSE(w.Close()) << "a second close has nothing to do";
        SampleWriter next;
        EXPECT_FALSE(next.Open(path)) << "the lock went with the close";
    }
    EXPECT_FALSE(SampleWriter().Close());
}

TEST_F(WriterTest, AFailedBackgroundSyncComesBackFromTheNextWrite) {
    FailingIo io;
    SampleWriter w;
    w.UseIo(&io);
    w.SetSyncInterval(std::chrono::milliseconds(1));
    ASSERT_FALSE(w.Open(path));
    io.syncErr = EIO;
    ASSERT_FALSE(w.WriteLine(kLine));
    ASSERT_TRUE(Eventually([&] { return io.failedSyncs > 0; }));
    auto e = w.WriteLine(kLine);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::Other);
    EXPECT_EQ(e->osError, EIO);
    io.syncErr = 0;
    EXPECT_FALSE(w.WriteLine(kLine)) << "reported once";
    EXPECT_FALSE(w.Close());
}

TEST_F(WriterTest, SyncSyncsOnTheCallingThread) {
    FailingIo io;
    SampleWriter w;
    w.UseIo(&io);
    EXPECT_FALSE(w.Sync()) << "nothing open: nothing to do";
    ASSERT_FALSE(w.Open(path));
    ASSERT_FALSE(w.WriteLine(kLine));
    const size_t before = io.Syncs();
    EXPECT_FALSE(w.Sync());
    EXPECT_EQ(io.Syncs(), before + 1);
    io.syncErr = ENOSPC;
    auto e = w.Sync();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::NoSpace);
    EXPECT_TRUE(w.IsOpen());
    io.syncErr = 0;
    EXPECT_FALSE(w.Close());
}
