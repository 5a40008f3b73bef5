// Replacing a file: what each kind of target becomes, failures and kills that
// leave the old file byte for byte and no stray file, a target that changes
// between begin and commit, and files told apart by device and inode.
#include "platform/file/replace_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file/failing_io.h"
#include "temp_folder.h"

namespace {

using Kind = file::ReplaceError::Kind;

class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }
    std::string At(const std::string& name) const { return dir + "/" + name; }
    void Put(const std::string& name, const std::string& content, mode_t mode = 0644) const {
        WriteFile(At(name), content);
        ::chmod(At(name).c_str(), mode);
    }
    static std::string Read(const std::string& path) { return ReadFile(path); }
    // Everything the folder holds, one line an entry: kind, mode, and the
    // content or the link's text, so that a comparison also sees files left
    // behind.
    std::map<std::string, std::string> Listing(const std::string& folder) const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string path = e.path().string();
            struct stat st{};
            ::lstat(path.c_str(), &st);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            std::string what;
            if (S_ISREG(st.st_mode)) {
                const std::string content = Read(path);
                what = std::string("file ") + mode + " " +
                       (content.size() <= 40 ? "'" + content + "'" : std::to_string(content.size()) + " bytes");
            }
            else if (S_ISLNK(st.st_mode)) what = "link -> " + std::filesystem::read_symlink(e.path()).string();
            else if (S_ISDIR(st.st_mode)) what = "folder";
            else if (S_ISFIFO(st.st_mode)) what = "pipe";
            else if (S_ISCHR(st.st_mode)) what = "device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
            else if (S_ISSOCK(st.st_mode)) what = "socket";
            out[e.path().filename().string()] = what;
        }
        return out;
    }
    std::map<std::string, std::string> Listing() const { return Listing(dir); }
    TempFolder folder{"replace"};
    const std::string dir = folder.Path();

private:
    mode_t m_umask = 022;
};

std::string Describe(const file::ReplaceResult& r) {
    if (!r) return "replaced";
    return (r->kind == Kind::NotRegularFile ? "not regular: " : "error: ") + std::string(std::strerror(r->osError));
}

// ------------------------------------------------------------ kinds of target

TEST_F(ReplaceTest, EachKindOfTargetIsReplacedOrLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<bool()> setUp;  // false: cannot be made here (skipped)
        const char* target;
        std::string result;
        std::map<std::string, std::string> after;
    };
    const std::string newFile = "file 0644 'new'";
    const Case cases[] = {
        {"a missing file is created", [] { return true; }, "pic.png", "replaced",
         {{"pic.png", newFile}}},
        {"a file keeps its mode", [&] { Put("pic.png", "old", 0640); return true; }, "pic.png",
         "replaced", {{"pic.png", "file 0640 'new'"}}},
        {"a read-only file", [&] { Put("pic.png", "old", 0444); return true; }, "pic.png",
         "replaced", {{"pic.png", "file 0444 'new'"}}},
        {"a link is followed, its file replaced with its mode",
         [&] {
             Put("old.png", "old", 0600);
             return ::symlink("old.png", At("pic.png").c_str()) == 0;
         },
         "pic.png", "replaced", {{"old.png", "file 0600 'new'"}, {"pic.png", "link -> old.png"}}},
        {"a chain of links into a subfolder",
         [&] {
             std::filesystem::create_directory(At("sub"));
             Put("sub/old.png", "old", 0640);
             return ::symlink("sub/mid", At("pic.png").c_str()) == 0 &&
                    ::symlink("old.png", At("sub/mid").c_str()) == 0;
         },
         "pic.png", "replaced", {{"pic.png", "link -> sub/mid"}, {"sub", "folder"}}},
        {"a link to a missing file creates that file",
         [&] { return ::symlink("made.png", At("pic.png").c_str()) == 0; }, "pic.png",
         "replaced", {{"made.png", newFile}, {"pic.png", "link -> made.png"}}},
        {"a link to itself", [&] { return ::symlink("pic.png", At("pic.png").c_str()) == 0; },
         "pic.png", "error: Too many levels of symbolic links", {{"pic.png", "link -> pic.png"}}},
        {"a named pipe", [&] { return ::mkfifo(At("pic.png").c_str(), 0644) == 0; }, "pic.png",
         "not regular: No such device or address", {{"pic.png", "pipe"}}},
        {"a link to a named pipe",
         [&] {
             return ::mkfifo(At("fifo").c_str(), 0644) == 0 && ::symlink("fifo", At("pic.png").c_str()) == 0;
         },
         "pic.png", "not regular: No such device or address", {{"fifo", "pipe"}, {"pic.png", "link -> fifo"}}},
        {"a full device (as /dev/full)",
         [&] { return ::mknod(At("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, "full",
         "not regular: No such device or address", {{"full", "device 1,7"}}},
        {"a socket",
         [&] {
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const std::string path = At("sock");
             if (path.size() >= sizeof addr.sun_path) return false;
             std::strcpy(addr.sun_path, path.c_str());
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
             ::close(s);
             return bound;
         },
         "sock", "not regular: No such device or address", {{"sock", "socket"}}},
        {"a folder", [&] { return std::filesystem::create_directory(At("pic.png")); }, "pic.png",
         "not regular: Is a directory", {{"pic.png", "folder"}}},
        {"a missing folder", [] { return true; }, "no/pic.png", "error: No such file or directory",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        if (!c.setUp()) {
            std::printf("  skipped (cannot be made here): %s\n", c.what);
            continue;
        }
        const file::ReplaceResult r = file::ReplaceFile(At(c.target), "new");
        EXPECT_EQ(Describe(r), c.result);
        if (r) {
            EXPECT_EQ(r->path, At(c.target)) << "the message names the path given";
        }
        EXPECT_EQ(Listing(), c.after);
    }
}

TEST_F(ReplaceTest, AChainOfLinksReplacesTheFileAtItsEnd) {
    std::filesystem::create_directory(At("sub"));
    Put("sub/old.png", "old", 0640);
    ASSERT_EQ(::symlink("sub/mid", At("pic.png").c_str()), 0);
    ASSERT_EQ(::symlink("old.png", At("sub/mid").c_str()), 0);
    file::FileReplacement r;
    ASSERT_FALSE(r.Begin(At("pic.png")));
    EXPECT_EQ(r.Target(), At("sub/old.png"));
    ASSERT_FALSE(r.Write("new"));
    ASSERT_FALSE(r.Commit());
    EXPECT_EQ(Listing(At("sub")), (std::map<std::string, std::string>{{"mid", "link -> old.png"},
                                                                      {"old.png", "file 0640 'new'"}}));
}

// A pipe must be refused before it is opened: opening it for writing would
// wait for a reader. A reader is there, so that a wrong open shows as bytes
// in the pipe instead of a test that never ends.
TEST_F(ReplaceTest, APipeIsNeitherWaitedForNorWrittenTo) {
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
    const int reader = ::open(At("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const file::ReplaceResult r = file::ReplaceFile(At("pipe"), "new");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Kind::NotRegularFile);
    EXPECT_EQ(r->Message(), At("pipe") + ": not a regular file (a pipe, device, socket or folder); it is left as it is");
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the pipe";
    ::close(reader);
}

TEST_F(ReplaceTest, TheOwnerIsKeptWhereTheProcessMayGiveFilesAway) {
    Put("pic.png", "old", 0640);
    if (::chown(At("pic.png").c_str(), 1234, 1235) != 0) GTEST_SKIP() << "files cannot be given away here";
    ASSERT_FALSE(file::ReplaceFile(At("pic.png"), "new"));
    struct stat st{};
    ASSERT_EQ(::stat(At("pic.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 1235u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ------------------------------------------------------ failures and kills

TEST_F(ReplaceTest, AWriteTheSizeLimitRefusesLeavesTheOldFileAndNothingElse) {
    Put("pic.png", "old picture", 0640);
    const auto before = Listing();
    const std::string big(64 * 1024, 'x');
    file::ReplaceResult r;
    {
        FileSizeLimit limit(4096);
        r = file::ReplaceFile(At("pic.png"), big);
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->osError, EFBIG);
    EXPECT_EQ(r->Message(), At("pic.png") + ": File too large");
    EXPECT_EQ(Listing(), before);
}

// SIGXFSZ's default action kills the process in the middle of its write.
TEST_F(ReplaceTest, AProcessKilledWhileWritingLeavesTheOldFileAndNothingElse) {
    Put("pic.png", "old picture", 0640);
    const auto before = Listing();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        (void)file::ReplaceFile(At("pic.png"), std::string(64 * 1024, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not stopped by the size limit";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Listing(), before);
}

TEST_F(ReplaceTest, AnAbandonedReplacementLeavesTheOldFileAndNothingElse) {
    Put("pic.png", "old", 0640);
    const auto before = Listing();
    {
        file::FileReplacement r;
        ASSERT_FALSE(r.Begin(At("pic.png")));
        ASSERT_FALSE(r.Write("new content, never committed"));
    }
    EXPECT_EQ(Listing(), before);
}

// Between Begin and Commit the name may come to hold something else; only a
// regular file (or nothing) is ever replaced.
TEST_F(ReplaceTest, ATargetThatBecomesAPipeMeanwhileIsNotReplaced) {
    file::FileReplacement r;
    ASSERT_FALSE(r.Begin(At("pic.png")));
    ASSERT_FALSE(r.Write("new"));
    ASSERT_EQ(::mkfifo(At("pic.png").c_str(), 0644), 0);
    const file::ReplaceResult e = r.Commit();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, Kind::NotRegularFile);
    EXPECT_EQ(Listing(), (std::map<std::string, std::string>{{"pic.png", "pipe"}}));
}

TEST_F(ReplaceTest, ContentWrittenInPiecesArrivesWhole) {
    Put("pic.png", "old", 0600);
    file::FileReplacement r;
    ASSERT_FALSE(r.Begin(At("pic.png")));
    for (const char* piece : {"one ", "two ", "three"}) ASSERT_FALSE(r.Write(piece));
    EXPECT_EQ(Read(At("pic.png")), "old") << "the target changed before the commit";
    ASSERT_FALSE(r.Commit());
    EXPECT_EQ(Listing(), (std::map<std::string, std::string>{{"pic.png", "file 0600 'one two three'"}}));
}

// -------------------------------------------------------------- same file

TEST_F(ReplaceTest, SameFileGoesByDeviceAndInode) {
    Put("a.txt", "a");
    Put("b.txt", "a");
    ASSERT_EQ(::link(At("a.txt").c_str(), At("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", At("soft.txt").c_str()), 0);
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", true},       {"a.txt", "./a.txt", true},  {"a.txt", "hard.txt", true},
        {"soft.txt", "hard.txt", true}, {"a.txt", "b.txt", false},    {"a.txt", "missing", false},
        {"missing", "missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file::SameFile(At(c.a), At(c.b)), c.same) << c.a << " and " << c.b;
}

}  // namespace
