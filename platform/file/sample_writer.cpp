// Sections: errors; the system calls; open; writing; syncing and closing.
#include "platform/file/sample_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/platform_text.h"
#include "platform/file/line_count.h"
#include "platform/file/stdiofile.h"

// -------------------------------------------------------------------- errors

SampleFileError SampleFileError::FromErrno(int err, const std::string& path) {
    const bool noSpace = err == ENOSPC || err == EDQUOT || err == EFBIG;
    return SampleFileError{noSpace ? Kind::NoSpace : Kind::Other, err, path, {}};
}

CString SampleFileError::Message() const {
    if (kind == Kind::NotRegularFile) return CString(ptext::Fill(ptext::Id::FileNotRegular, path).c_str());
    if (kind == Kind::Refused) return CString(reason.c_str());
    // The file errors' own texts, chosen by the same cause.
    return CFileException(CFileException::CauseFromErrno(osError), osError, path.c_str()).GetErrorMessage();
}

namespace {

SampleFileError NotRegular(int err, const std::string& path) {
    return SampleFileError{SampleFileError::Kind::NotRegularFile, err, path, {}};
}

}  // namespace

// ----------------------------------------------------------- the system calls

ssize_t SampleWriter::Io::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SampleWriter::Io::DataSync(int fd) { return ::fdatasync(fd); }
int SampleWriter::Io::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int SampleWriter::Io::Close(int fd) { return ::close(fd); }

SampleWriter::SampleWriter() = default;

SampleWriter::~SampleWriter() {
    if (!IsOpen()) return;
    if (Error e = Close()) {
        std::fprintf(stderr, "%s: closing %s failed: %s\n", program_invocation_short_name, m_path.c_str(),
                     std::strerror(e->osError));
    }
}

void SampleWriter::UseIo(Io* io) {
    if (!IsOpen()) m_io = io ? io : &m_systemIo;
}

void SampleWriter::SetSyncInterval(std::chrono::milliseconds interval) {
    if (!IsOpen()) m_syncInterval = interval;
}

// ---------------------------------------------------------------------- open

SampleWriter::Error SampleWriter::Open(const std::string& path) {
    if (IsOpen()) (void)Close();
    m_path = path;
    m_size = 0;
    m_linesAtOpen = 0;
    m_lines = 0;
    m_endedHalfLine = false;

    // A pipe, device or socket is refused before it is opened: opening a pipe
    // for writing waits for a reader. A missing file is created below.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return NotRegular(S_ISDIR(st.st_mode) ? EISDIR : ENXIO, path);
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    // Non-blocking as well, in case the path became a pipe in between. Read
    // access serves the line count and the last byte; a file the tool may
    // write but not read is still taken, counted from its first new line.
    const int flags = O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool readable = true;
    int fd = ::open(path.c_str(), flags | O_RDWR, 0666);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
    }
    if (fd < 0) {
        const int err = errno;
        return err == ENXIO || err == EISDIR ? Error(NotRegular(err, path)) : Fail(err);
    }
    auto refuse = [&](Error e) {
        ::close(fd);
        return e;
    };
    if (::fstat(fd, &st) != 0) return refuse(Fail(errno));
    if (!S_ISREG(st.st_mode)) return refuse(NotRegular(ENXIO, path));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One holder at a time: a second copy of the tool gets a sharing error.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(Fail(errno));

    // Whole lines so far, and whether the last one is ended.
    LineCount count;
    if (readable) {
        std::optional<LineCount> counted = CountLines(fd, st.st_size);
        if (!counted) return refuse(Fail(errno));
        count = *counted;
    }
    std::int64_t lines = count.lines;
    m_fd = fd;
    m_size = st.st_size;
    if (!count.lastLineEnded) {
        if (Error e = WriteAll("\r\n")) {
            m_fd = -1;
            return refuse(e);
        }
        ++lines;
        m_endedHalfLine = true;
    }
    m_linesAtOpen = lines;
    m_lines = lines;

    StartSyncing();
    if (!m_syncer.joinable()) {
        const int err = errno;
        m_fd = -1;
        return refuse(Fail(err));
    }
    return std::nullopt;
}

SampleWriter::Error SampleWriter::Check(const std::string& path) {
    auto fail = [&](int err) { return Error(SampleFileError::FromErrno(err, path)); };
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(errno);
        // Missing: Open would create it in its folder.
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        if (::stat(folder.c_str(), &st) != 0) return fail(errno);
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fail(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return NotRegular(S_ISDIR(st.st_mode) ? EISDIR : ENXIO, path);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
    // Another holder's lock, tried on a descriptor that only reads (and is
    // closed at once, which lets the lock go). A file the tool may write but
    // not read is not tried: Open will tell.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EACCES ? std::nullopt : fail(errno);
    Error e;
    if (::fstat(fd, &st) != 0) e = fail(errno);
    else if (!S_ISREG(st.st_mode)) e = NotRegular(ENXIO, path);
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) e = fail(errno);
    ::close(fd);
    return e;
}

// ------------------------------------------------------------------- writing

SampleWriter::Error SampleWriter::WriteLine(std::string_view text) {
    if (!IsOpen()) return Fail(EBADF);
    if (m_syncFailed.load(std::memory_order_acquire)) {
        int err;
        {
            std::lock_guard lock(m_mutex);
            err = m_syncErrno;
            m_syncErrno = 0;
            m_syncFailed.store(false, std::memory_order_relaxed);
        }
        return Fail(err);
    }
    m_line.assign(text);
    m_line += "\r\n";
    if (Error e = WriteAll(m_line)) return e;
    m_lines.fetch_add(1, std::memory_order_relaxed);
    m_dirty.store(true, std::memory_order_release);
    return std::nullopt;
}

// One write() for the bytes; a short one is followed by another for the rest.
// On failure whatever part went out is cut off again, so the file ends with a
// whole line. When that cut fails too, the error is not one that room on the
// disk can mend: the caller must close the file.
SampleWriter::Error SampleWriter::WriteAll(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = m_io->Write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : EIO;
        Error e = Fail(err);
        if (done > 0 && m_io->Truncate(m_fd, m_size) != 0) e->kind = SampleFileError::Kind::Other;
        return e;
    }
    m_size += static_cast<off_t>(bytes.size());
    return std::nullopt;
}

// -------------------------------------------------------- syncing and closing

SampleWriter::Error SampleWriter::Sync() {
    if (!IsOpen()) return std::nullopt;
    m_dirty.store(false, std::memory_order_relaxed);
    if (m_io->DataSync(m_fd) != 0) return Fail(errno);
    return std::nullopt;
}

SampleWriter::Error SampleWriter::Close() {
    if (!IsOpen()) return std::nullopt;
    StopSyncing();
    int err = 0;
    {
        std::lock_guard lock(m_mutex);
        err = m_syncErrno;
        m_syncErrno = 0;
        m_syncFailed.store(false, std::memory_order_relaxed);
    }
    if (m_io->DataSync(m_fd) != 0 && err == 0) err = errno;
    // The descriptor is gone after close() whatever it returns; EINTR loses nothing.
    if (m_io->Close(m_fd) != 0 && err == 0 && errno != EINTR) err = errno;
    m_fd = -1;
    m_dirty.store(false, std::memory_order_relaxed);
    return err != 0 ? Fail(err) : std::nullopt;
}

// The syncing thread works on a duplicate of the descriptor that only it uses
// and closes, so a Close on the writing side can never free a descriptor under
// a sync in progress (and Close joins the thread before it closes its own).
void SampleWriter::StartSyncing() {
    const int dup = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return;
    m_stopSyncing = false;
    try {
        m_syncer = std::thread(&SampleWriter::SyncLoop, this, dup);
    } catch (const std::system_error& e) {
        ::close(dup);
        errno = e.code().value();
    }
}

void SampleWriter::StopSyncing() {
    if (!m_syncer.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopSyncing = true;
    }
    m_wake.notify_all();
    m_syncer.join();
}

// Wakes every interval and syncs when lines came in meanwhile. No lock is
// held during the sync; its first failure waits for the writing side.
void SampleWriter::SyncLoop(int fd) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, m_syncInterval, [this] { return m_stopSyncing; });
        if (m_stopSyncing) break;
        if (!m_dirty.exchange(false, std::memory_order_acq_rel)) continue;
        lock.unlock();
        const int rc = m_io->DataSync(fd);
        const int err = errno;
        lock.lock();
        if (rc != 0 && m_syncErrno == 0) {
            m_syncErrno = err;
            m_syncFailed.store(true, std::memory_order_release);
        }
    }
    lock.unlock();
    ::close(fd);
}
