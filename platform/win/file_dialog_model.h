// What the save dialog shows and decides, apart from its window: the folder,
// the entries to list, the filters, and what a typed name means.
#pragma once

#include <string>
#include <vector>

namespace filedlg {

struct Filter {
    std::string description;
    std::vector<std::string> masks;  // "*.txt"; "*.*" and "*" match everything
};

// "desc|mask;mask|desc|mask|" -> filters. A missing last pattern is dropped.
std::vector<Filter> ParseFilter(const char* filter);

struct Entry {
    std::string name;
    bool folder = false;
};

// Sub-folders first, then the files matching any mask, each sorted by name
// (case-insensitive). Hidden entries (a leading ".") are left out.
// Returns false with errno's text in `error` when the folder cannot be read.
bool ListFolder(const std::string& folder, const std::vector<std::string>& masks,
                std::vector<Entry>& out, std::string& error);

bool HasWildcards(const std::string& name);
bool MatchesAny(const std::string& name, const std::vector<std::string>& masks);

// "/a/b" + "c" -> "/a/b/c"; "/" + "c" -> "/c". Absolute `name` stands alone;
// "~" and "~/x" start at $HOME.
std::string JoinPath(const std::string& folder, const std::string& name);
// Removes "." and "..", doubled and trailing "/" (the root stays "/").
std::string NormalisePath(const std::string& path);
std::string ParentFolder(const std::string& folder);

// What confirming the name box means.
struct Decision {
    enum Kind {
        Nothing,       // empty name
        SetFilter,     // wildcards: list with these masks instead
        EnterFolder,   // the name is a folder: show it
        Choose,        // a file: `folder` + `name`
        Error,         // `message` says why (a missing folder, ...)
    } kind = Nothing;
    std::string folder;
    std::string name;
    std::vector<std::string> masks;
    std::string message;
    bool exists = false;  // Choose: the file is already there
};
Decision Resolve(const std::string& currentFolder, const std::string& typed,
                 const std::string& defaultExt);

}  // namespace filedlg
