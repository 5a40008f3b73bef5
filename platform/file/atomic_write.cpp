#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += size_t(n);
    }
    return true;
}

// A name no other writer in this folder uses: hidden, after the target, this
// process and a serial of its own.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& temp) {
    static std::atomic<unsigned> s_serial{0};
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + name + "." + std::to_string(::getpid()) + "." + std::to_string(s_serial++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) errno = EEXIST;
    return fd;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    // Every failure after the temporary exists removes it; errno is the
    // failing call's.
    auto fail = [&](const std::string& what, bool removeTemp) {
        const int err = errno;
        if (removeTemp) ::unlink(temp.c_str());
        if (error) *error = what + ": " + std::strerror(err);
        return false;
    };

    const int fd = CreateTemporary(folder, name, temp);
    if (fd < 0) return fail(temp, false);
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return fail(temp, true);
    }
    if (::close(fd) != 0) return fail(temp, true);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(path, true);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
