// Replacing a file's content without ever destroying what was there.
//
// What a replacement promises:
//   - The new content goes to a temporary file in the target's own folder,
//     which is synced and then renamed over the target in one step: a reader,
//     a crash, a kill (SIGKILL, SIGXFSZ) or a full disk at any moment leave
//     either the old file whole or the new one whole.
//   - Only a regular file, or nothing, is replaced. A pipe, device, socket or
//     folder is refused at once, before anything is opened, so nothing waits
//     for a reader and no device node is touched.
//   - A symbolic link is followed (to its end, also when that is missing): the
//     file it points at is replaced and the link stays. A replaced file keeps
//     its permission bits (and its owner where the process may set it). A
//     file with other hard links is replaced under this name only: the other
//     names keep the old content.
//   - When anything fails, the only file removed is the tool's own temporary
//     file; the target is as it was. Where the system allows, the temporary
//     file has no name until the rename (O_TMPFILE), so a process killed
//     while writing leaves nothing behind.
//
// The same file under two names (hard links, symbolic links) is told by its
// device and inode: SameFile.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace file {

struct ReplaceError {
    enum class Kind {
        NotRegularFile,  // the target is a pipe, device, socket or folder
        Other,           // errno of the failing call in osError
    };
    Kind kind = Kind::Other;
    int osError = 0;
    std::string path;  // the path the caller gave
    // "path: reason", in English, for a message on stderr or in a box.
    std::string Message() const;
};

using ReplaceResult = std::optional<ReplaceError>;  // nullopt: done

// One replacement: Begin, any number of Write, then Commit. Destroying it (or
// Abandon) before Commit leaves the target as it was and removes the
// temporary file. Not copyable; one thread at a time.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Checks the target (following symbolic links) and creates the temporary
    // file beside it. A replacement begun before is abandoned first.
    ReplaceResult Begin(const std::string& path);
    // Appends bytes to the new content. After a failure, Commit fails too.
    ReplaceResult Write(const void* data, size_t size);
    ReplaceResult Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Syncs the new content, gives it the old file's mode, and renames it over
    // the target; the folder is synced afterwards. The target is checked
    // again just before: a target that has become something other than a
    // regular file meanwhile is refused.
    ReplaceResult Commit();
    // Drops the new content: the temporary file goes, the target stays.
    void Abandon();

    // The path given to Begin, and the file that is replaced: that path with
    // its symbolic links followed (empty when Begin failed early).
    const std::string& Path() const { return m_path; }
    const std::string& Target() const { return m_target; }

private:
    ReplaceResult Fail(int err);
    ReplaceResult NotRegular(mode_t mode);
    ReplaceResult GiveName();

    std::string m_path;     // as given, for messages
    std::string m_target;   // the links followed
    std::string m_name;     // the target's name in its folder
    int m_dirFd = -1;       // the target's folder
    int m_fd = -1;          // the new content
    std::string m_temp;     // the temporary file's name in the folder, once it has one
    bool m_existed = false;
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    int m_writeErr = 0;     // the first failed write
};

// Replaces the file at path with content, as FileReplacement does.
ReplaceResult ReplaceFile(const std::string& path, std::string_view content);

// Whether a and b name the same file (the same device and inode, symbolic
// links followed). False when either does not exist or cannot be examined.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace file
