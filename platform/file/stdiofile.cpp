#include "platform/file/stdiofile.h"
#include "platform/base/platform_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ------------------------------------------------------------ CFileException

int CFileException::CauseFromErrno(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EWOULDBLOCK:
        return sharingViolation;
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

CString CFileException::GetErrorMessage() const {
    ptext::Id pattern;
    switch (m_cause) {
    case diskFull: pattern = ptext::Id::FileDiskFull; break;
    case fileNotFound: pattern = ptext::Id::FileNotFound; break;
    case badPath: pattern = ptext::Id::FileBadPath; break;
    case accessDenied: pattern = ptext::Id::FileAccessDenied; break;
    case tooManyOpenFiles: pattern = ptext::Id::FileTooManyOpen; break;
    case sharingViolation: pattern = ptext::Id::FileSharingViolation; break;
    case hardIO: pattern = ptext::Id::FileHardIO; break;
    default: pattern = ptext::Id::FileGeneric; break;
    }
    CString text(ptext::Fill(pattern, m_strFileName.GetString()).c_str());
    // The disk-full text stands alone; the others say what the system said.
    if (m_cause != diskFull && m_lOsError != 0) {
        text.AppendFormat("\n\n(%s)", std::strerror(m_lOsError));
    }
    return text;
}

// ---------------------------------------------------------------- CStdioFile

CStdioFile::~CStdioFile() {
    if (!IsOpen()) return;
    int err = 0;
    if (!FlushBuffer(err)) {
        std::fprintf(stderr, "%s: %zu bytes could not be written to %s: %s\n",
                     program_invocation_short_name, m_buffer.size(), m_path.GetString(), std::strerror(err));
    }
    Abort();
}

BOOL CStdioFile::Open(const char* path, UINT flags, CFileException* error) {
    if (IsOpen()) Abort();
    auto fail = [&](int err) {
        if (error) *error = CFileException(CFileException::CauseFromErrno(err), err, path);
        return FALSE;
    };

    int oflags = O_CLOEXEC;
    if (flags & modeReadWrite) oflags |= O_RDWR;
    else if (flags & modeWrite) oflags |= O_WRONLY;
    else oflags |= O_RDONLY;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    // Text written here is always appended after what the file holds.
    if (flags & (modeWrite | modeReadWrite)) oflags |= O_APPEND;

    int fd = ::open(path, oflags, 0666);
    if (fd < 0) return fail(errno);

    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail(err);
    }
    // One holder at a time: a second copy of the tool gets a sharing error.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err == EWOULDBLOCK ? EWOULDBLOCK : err);
    }

    m_fd = fd;
    m_text = (flags & typeBinary) == 0;
    m_path = path;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize * 2);
    return TRUE;
}

bool CStdioFile::FlushBuffer(int& err) {
    size_t done = 0;
    while (done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            m_buffer.erase(0, done);  // what went out stays out; the rest waits
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return true;
}

void CStdioFile::WriteString(const char* text) {
    if (!IsOpen()) {
        throw CFileException(CFileException::genericException, EBADF, m_path.GetString());
    }
    const size_t before = m_buffer.size();
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && m_text) m_buffer += '\r';
        m_buffer += *p;
    }
    if (m_buffer.size() < kBufferSize) return;

    const size_t added = m_buffer.size() - before;
    int err = 0;
    if (!FlushBuffer(err)) {
        // Drop this call's text if none of it went out, so the caller can treat
        // the failed write as not having happened.
        if (m_buffer.size() >= added) m_buffer.resize(m_buffer.size() - added);
        throw CFileException(CFileException::CauseFromErrno(err), err, m_path.GetString());
    }
}

void CStdioFile::Flush() {
    if (!IsOpen()) return;
    int err = 0;
    if (!FlushBuffer(err)) {
        throw CFileException(CFileException::CauseFromErrno(err), err, m_path.GetString());
    }
}

void CStdioFile::Close() {
    if (!IsOpen()) return;
    Flush();
    int fd = m_fd;
    m_fd = -1;
    // flock goes with the descriptor.
    if (::close(fd) != 0 && errno != EINTR) {
        int err = errno;
        throw CFileException(CFileException::CauseFromErrno(err), err, m_path.GetString());
    }
}

void CStdioFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}
