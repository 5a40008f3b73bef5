// The sample file's write path: open for appending, one write() per line,
// errors as values, a half-written line cut back, and syncing to the disk off
// the writing thread.
//
// Lines are whole or absent: each line is handed to the operating system in
// one write() when it is written, so a crash loses at most the line being
// written and never leaves half of it. A syncing thread of the writer's own
// calls fdatasync() at least once a second while lines come in, on a
// duplicate of the descriptor that only it uses; Sync() and Close() sync on
// the calling thread.
//
// One thread drives a writer (Open, WriteLine, Sync, Close); it need not be
// the user-interface thread. The line counts may be read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "platform/base/cstring.h"

// What went wrong with the sample file.
struct SampleFileError {
    enum class Kind {
        NoSpace,         // disk full, quota, file too large: room may come back
        NotRegularFile,  // a pipe, device, socket or folder was given as target
        Refused,         // a file the caller may not append to; `reason` says why
        Other,
    };
    Kind kind = Kind::Other;
    int osError = 0;  // errno of the failing call (0 when refused)
    std::string path;
    std::string reason;  // Refused: the whole text for the user, naming the path

    static SampleFileError FromErrno(int err, const std::string& path);
    // The text for the user, naming the path: the same text the tool's file
    // errors show for that cause.
    CString Message() const;
};

class SampleWriter {
public:
    // The calls the writer makes on an open file. Tests put failing ones in
    // their place; each returns what the system call returns, with errno set.
    class Io {
    public:
        virtual ~Io() = default;
        virtual ssize_t Write(int fd, const void* data, size_t size);
        virtual int DataSync(int fd);
        virtual int Truncate(int fd, off_t length);
        virtual int Close(int fd);
    };

    using Error = std::optional<SampleFileError>;

    SampleWriter();
    ~SampleWriter();  // closes a file still open; a failure goes to stderr
    SampleWriter(const SampleWriter&) = delete;
    SampleWriter& operator=(const SampleWriter&) = delete;

    // Replaces the calls (null: the system's). Only while no file is open.
    void UseIo(Io* io);
    // How long the syncing thread waits between syncs (one second unless set).
    // Only while no file is open.
    void SetSyncInterval(std::chrono::milliseconds interval);

    // Opens `path` for appending, creating it when missing. Refuses at once,
    // without waiting, anything that is not a regular file (a symbolic link
    // to one is followed). Takes an advisory exclusive lock, so a second
    // holder is refused. When the file's last byte is not a line feed, ends
    // that line with CR LF first, so no sample joins older content.
    // A file still open is closed first (its error is lost: close it first).
    Error Open(const std::string& path);

    // What Open(path) would refuse, found without creating, opening for
    // writing or changing anything: not a regular file, a missing folder, no
    // right to write there, another holder's lock. Used before the program
    // has a window, so that ending then leaves every file as it was.
    static Error Check(const std::string& path);

    // Appends `text` and CR LF in one write(). On failure the file keeps only
    // whole lines (a partly written line is cut back). A failed sync of the
    // syncing thread is returned by the next WriteLine. Without an open file:
    // an error (EBADF).
    Error WriteLine(std::string_view text);

    // fdatasync() on the calling thread.
    Error Sync();

    // Stops the syncing, syncs and closes. The file is closed afterwards even
    // when an error is returned. Without an open file: nothing, no error.
    Error Close();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // Whole lines in the file when it was opened (after its last line was
    // ended), and now. Both stay readable after Close.
    std::int64_t LinesAtOpen() const { return m_linesAtOpen.load(std::memory_order_relaxed); }
    std::int64_t Lines() const { return m_lines.load(std::memory_order_relaxed); }
    // Whether Open found the last line without its line end and ended it
    // (the last of LinesAtOpen is then that half line).
    bool EndedHalfLineAtOpen() const { return m_endedHalfLine; }

private:
    Error Fail(int err) const { return SampleFileError::FromErrno(err, m_path); }
    Error WriteAll(std::string_view bytes);
    void StartSyncing();
    void StopSyncing();
    void SyncLoop(int fd);

    Io m_systemIo;
    Io* m_io = &m_systemIo;
    int m_fd = -1;
    std::string m_path;
    off_t m_size = 0;  // bytes of whole lines in the file
    std::string m_line;
    std::atomic<std::int64_t> m_linesAtOpen{0};
    bool m_endedHalfLine = false;
    std::atomic<std::int64_t> m_lines{0};

    // Shared with the syncing thread.
    std::chrono::milliseconds m_syncInterval{1000};
    std::thread m_syncer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopSyncing = false;  // under m_mutex
    int m_syncErrno = 0;         // under m_mutex: a failed background sync
    std::atomic<bool> m_syncFailed{false};
    std::atomic<bool> m_dirty{false};  // lines written since the last sync
};
