#include "app/common/paths.h"

#include <unistd.h>

#include <cerrno>

namespace qp {

std::string AbsolutePath(const std::string& name, const std::string& currentDir) {
    const std::string joined = name.front() == '/' ? name : currentDir + "/" + name;
    std::string out;
    size_t at = 0;
    while (at <= joined.size()) {
        size_t slash = joined.find('/', at);
        if (slash == std::string::npos) slash = joined.size();
        const std::string part = joined.substr(at, slash - at);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        at = slash + 1;
    }
    if (out.empty()) out.assign(1, '/');
    // A name that ended in a slash names a folder, and the check that comes
    // later should say so.
    if (joined.back() == '/' && out != "/") out += "/";
    return out;
}

std::string CurrentDirectory() {
    std::string dir(4096, '\0');
    while (!getcwd(dir.data(), dir.size())) {
        if (errno != ERANGE) return "/";
        dir.resize(dir.size() * 2);
    }
    dir.resize(dir.find('\0'));
    return dir;
}

}  // namespace qp
