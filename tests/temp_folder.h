// A folder of a test's own for the files it makes, and whole-file reads and
// writes. The folder goes away with everything in it when the object does,
// also what the test made read-only or unreadable.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
public:
    // /tmp/qp_<tag>_XXXXXX, made at once.
    explicit TempFolder(const std::string& tag = "test") {
        std::string pattern = "/tmp/qp_" + tag + "_XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder: " << pattern;
        m_path = pattern;
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Owner access back first, so that nothing in it resists removal.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // A name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The whole content of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces a file's content (creating it); with Append, adds to it.
enum class WriteMode { Replace, Append };
inline void WriteFile(const std::string& path, const std::string& text, WriteMode mode = WriteMode::Replace) {
    std::ofstream(path, std::ios::binary | (mode == WriteMode::Append ? std::ios::app : std::ios::trunc)) << text;
}
