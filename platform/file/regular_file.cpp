#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int NotRegular(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENXIO; }

}  // namespace

RegularFile OpenRegularFile(const std::string& path) {
    RegularFile file;
    // Refused before the open where the path already says so: opening some
    // devices does something by itself.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.error = NotRegular(st);
        return file;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    // And checked again on what was opened, which may have been swapped in.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.error = S_ISREG(st.st_mode) ? errno : NotRegular(st);
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    file.size = st.st_size;
    return file;
}

std::string RegularFileErrorText(int error) {
    return error == ENXIO ? "not a regular file" : std::strerror(error);
}
