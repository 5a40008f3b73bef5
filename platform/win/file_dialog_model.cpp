#include "platform/win/file_dialog_model.h"
#include "platform/base/platform_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace filedlg {

static std::vector<std::string> SplitMasks(const std::string& pattern) {
    std::vector<std::string> masks;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        std::string m = pattern.substr(start, end - start);
        while (!m.empty() && m.front() == ' ') m.erase(m.begin());
        while (!m.empty() && m.back() == ' ') m.pop_back();
        if (!m.empty()) masks.push_back(m);
        start = end + 1;
    }
    return masks;
}

std::vector<Filter> ParseFilter(const char* filter) {
    std::vector<Filter> out;
    if (!filter) return out;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* p = filter; *p; ++p) {
        if (*p == '|') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        out.push_back(Filter{pieces[i], SplitMasks(pieces[i + 1])});
    }
    return out;
}

bool HasWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& masks) {
    for (const std::string& m : masks) {
        // "*.*" is the conventional "everything", names without a dot included.
        if (m == "*" || m == "*.*") return true;
        if (fnmatch(m.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

static bool IsFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool Exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool ListFolder(const std::string& folder, const std::vector<std::string>& masks,
                std::vector<Entry>& out, std::string& error) {
    out.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<Entry> folders, files;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (IsFolder(JoinPath(folder, name))) {
            folders.push_back(Entry{name, true});
        } else if (MatchesAny(name, masks)) {
            files.push_back(Entry{name, false});
        }
    }
    ::closedir(dir);
    auto byName = [](const Entry& a, const Entry& b) {
        int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    out = std::move(folders);
    out.insert(out.end(), files.begin(), files.end());
    return true;
}

static std::string Home() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? h : "/";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (name[0] == '/') return name;
    if (name == "~") return Home();
    if (name.rfind("~/", 0) == 0) return JoinPath(Home(), name.substr(2));
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string NormalisePath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string ParentFolder(const std::string& folder) {
    return NormalisePath(folder + "/..");
}

Decision Resolve(const std::string& currentFolder, const std::string& typed,
                 const std::string& defaultExt) {
    Decision d;
    std::string name = typed;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(name.begin());
    if (name.empty()) return d;

    if (HasWildcards(name)) {
        d.kind = Decision::SetFilter;
        d.masks = SplitMasks(name);
        return d;
    }

    const std::string full = NormalisePath(JoinPath(currentFolder, name));
    if (IsFolder(full)) {
        d.kind = Decision::EnterFolder;
        d.folder = full;
        return d;
    }

    const size_t slash = full.rfind('/');
    d.folder = slash == 0 ? "/" : full.substr(0, slash);
    d.name = full.substr(slash + 1);
    if (!IsFolder(d.folder)) {
        d.kind = Decision::Error;
        d.message = ptext::Fill(ptext::Id::SavePathMissing, d.folder);
        return d;
    }
    // The default extension goes on a name typed without one.
    if (!defaultExt.empty() && d.name.find('.', 1) == std::string::npos) {
        d.name += "." + defaultExt;
    }
    const std::string chosen = JoinPath(d.folder, d.name);
    if (IsFolder(chosen)) {
        d.kind = Decision::EnterFolder;
        d.folder = chosen;
        d.name.clear();
        return d;
    }
    d.exists = Exists(chosen);
    d.kind = Decision::Choose;
    return d;
}

}  // namespace filedlg
