// Sections: errors; following links; begin; write; commit and abandon;
// whole files and file identity.
#include "platform/file/replace_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file {

// -------------------------------------------------------------------- errors

std::string ReplaceError::Message() const {
    if (kind == Kind::NotRegularFile)
        return path + ": not a regular file (a pipe, device, socket or folder); it is left as it is";
    return path + ": " + std::strerror(osError);
}

namespace {

// The temporary files' names tell which process made them; the serial keeps
// those of one process apart.
std::atomic<unsigned> s_serial{0};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------- following links

// Follows the symbolic links at the end of path. On return 0, *target is the
// file they lead to and *st its lstat, or *exists is false when nothing is
// there (a missing file, or a link to one). Otherwise the errno.
int FollowLinks(std::string path, std::string* target, struct stat* st, bool* exists) {
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(path.c_str(), st) != 0) {
            if (errno != ENOENT) return errno;
            *exists = false;
            *target = path;
            return 0;
        }
        if (!S_ISLNK(st->st_mode)) {
            *exists = true;
            *target = path;
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return ENOENT;
        // A relative link is read from the folder the link is in.
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return ELOOP;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// --------------------------------------------------------------------- begin

FileReplacement::~FileReplacement() { Abandon(); }

ReplaceResult FileReplacement::Fail(int err) {
    Abandon();
    return ReplaceError{ReplaceError::Kind::Other, err, m_path};
}

ReplaceResult FileReplacement::NotRegular(mode_t mode) {
    Abandon();
    return ReplaceError{ReplaceError::Kind::NotRegularFile, S_ISDIR(mode) ? EISDIR : ENXIO, m_path};
}

ReplaceResult FileReplacement::Begin(const std::string& path) {
    Abandon();
    m_path = path;
    m_target.clear();
    m_writeErr = 0;
    if (path.empty()) return Fail(ENOENT);

    // Nothing is opened before the target is known to be a regular file or
    // missing: opening a pipe for writing would wait for a reader.
    struct stat st{};
    if (int err = FollowLinks(path, &m_target, &st, &m_existed)) return Fail(err);
    if (m_existed && !S_ISREG(st.st_mode)) return NotRegular(st.st_mode);
    m_name = NameOf(m_target);
    if (m_name.empty() || m_name == "." || m_name == "..") return Fail(EISDIR);
    m_mode = st.st_mode & 07777;
    m_uid = st.st_uid;
    m_gid = st.st_gid;

    m_dirFd = ::open(FolderOf(m_target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) return Fail(errno);
    // A file without a name, named only when it is complete. Where the file
    // system cannot do that, a hidden name of our own from the start.
    m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0) return std::nullopt;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = "." + m_name + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(s_serial++) + ".tmp";
        m_fd = ::openat(m_dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temp = temp;
            return std::nullopt;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

// --------------------------------------------------------------------- write

ReplaceResult FileReplacement::Write(const void* data, size_t size) {
    if (m_writeErr) return ReplaceError{ReplaceError::Kind::Other, m_writeErr, m_path};
    if (m_fd < 0) return ReplaceError{ReplaceError::Kind::Other, EBADF, m_path};
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        m_writeErr = n < 0 ? errno : EIO;
        const int err = m_writeErr;
        Abandon();
        return ReplaceError{ReplaceError::Kind::Other, err, m_path};
    }
    return std::nullopt;
}

// -------------------------------------------------------- commit and abandon

// Links the nameless file into the folder under a hidden name of our own.
ReplaceResult FileReplacement::GiveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = "." + m_name + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(s_serial++) + ".tmp";
        int rc = ::linkat(AT_FDCWD, self.c_str(), m_dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc, the descriptor itself (needs the right to do so).
        if (rc != 0 && errno == ENOENT) rc = ::linkat(m_fd, "", m_dirFd, temp.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            m_temp = temp;
            return std::nullopt;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

ReplaceResult FileReplacement::Commit() {
    if (m_writeErr) return ReplaceError{ReplaceError::Kind::Other, m_writeErr, m_path};
    if (m_fd < 0) return ReplaceError{ReplaceError::Kind::Other, EBADF, m_path};
    if (m_existed) {
        // The owner first: a change of owner clears the set-ID bits. Only a
        // privileged process may give a file away, so failing here is usual
        // and harmless: the file is then the writer's, as a new one would be.
        if (m_uid != ::geteuid() || m_gid != ::getegid()) (void)::fchown(m_fd, m_uid, m_gid);
        if (::fchmod(m_fd, m_mode) != 0) return Fail(errno);
    }
    if (::fsync(m_fd) != 0) return Fail(errno);
    if (m_temp.empty())
        if (ReplaceResult e = GiveName()) return e;

    // The target may have changed since Begin; only a regular file or
    // nothing is replaced.
    struct stat now{};
    if (::fstatat(m_dirFd, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(now.st_mode)) return NotRegular(now.st_mode);
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    if (::renameat(m_dirFd, m_temp.c_str(), m_dirFd, m_name.c_str()) != 0) return Fail(errno);
    m_temp.clear();
    // The rename reaches the disk with the folder.
    const int dir = ::openat(m_dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    Abandon();  // nothing left to remove: closes the descriptors
    return std::nullopt;
}

// Removes the temporary file only when the name still holds the very file
// this replacement wrote.
void FileReplacement::Abandon() {
    if (m_fd >= 0) {
        struct stat mine{}, there{};
        if (!m_temp.empty() && ::fstat(m_fd, &mine) == 0 &&
            ::fstatat(m_dirFd, m_temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(mine, there))
            ::unlinkat(m_dirFd, m_temp.c_str(), 0);
        ::close(m_fd);
        m_fd = -1;
    }
    m_temp.clear();
    if (m_dirFd >= 0) {
        ::close(m_dirFd);
        m_dirFd = -1;
    }
}

// ---------------------------------------------- whole files, file identity

ReplaceResult ReplaceFile(const std::string& path, std::string_view content) {
    FileReplacement replacement;
    if (ReplaceResult e = replacement.Begin(path)) return e;
    if (ReplaceResult e = replacement.Write(content)) return e;
    return replacement.Commit();
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameInode(sa, sb);
}

}  // namespace file
