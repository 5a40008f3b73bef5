// Test helpers for the sample file's failures: system calls that fail when
// told to, and a file size limit for the process.
#pragma once

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/file/sample_writer.h"

// System calls that fail when told to, on top of the real ones. A disk with
// `room` bytes left takes that much of a write, then fails with `fullErr`.
class FailingIo : public SampleWriter::Io {
public:
    std::atomic<long> room{-1};  // -1: no limit
    std::atomic<int> fullErr{ENOSPC};
    std::atomic<int> truncateErr{0}, syncErr{0}, closeErr{0};
    std::atomic<int> interruptions{0};  // writes that return EINTR first

    ssize_t Write(int fd, const void* data, size_t size) override {
        {
            std::lock_guard lock(m_mutex);
            closed.erase(fd);  // a new file under a number used before
        }
        if (interruptions > 0) {
            --interruptions;
            errno = EINTR;
            return -1;
        }
        const long left = room.load();
        if (left == 0) {
            errno = fullErr;
            return -1;
        }
        if (left > 0 && static_cast<long>(size) > left) size = static_cast<size_t>(left);
        const ssize_t n = Io::Write(fd, data, size);
        if (left > 0 && n > 0) room -= n;
        return n;
    }
    int DataSync(int fd) override {
        {
            std::lock_guard lock(m_mutex);
            // A descriptor that is not open (any more) must never be synced.
            if (::fcntl(fd, F_GETFD) == -1 || closed.count(fd)) syncOfClosed = true;
            synced.push_back(fd);
        }
        if (syncErr) {
            ++failedSyncs;
            errno = syncErr;
            return -1;
        }
        return Io::DataSync(fd);
    }
    int Truncate(int fd, off_t length) override {
        if (truncateErr) {
            errno = truncateErr;
            return -1;
        }
        return Io::Truncate(fd, length);
    }
    int Close(int fd) override {
        {
            std::lock_guard lock(m_mutex);
            closed.insert(fd);
        }
        Io::Close(fd);
        if (closeErr) {
            errno = closeErr;
            return -1;
        }
        return 0;
    }
    size_t Syncs() {
        std::lock_guard lock(m_mutex);
        return synced.size();
    }
    bool SyncedAClosedDescriptor() {
        std::lock_guard lock(m_mutex);
        return syncOfClosed;
    }

    std::atomic<int> failedSyncs{0};
    bool syncOfClosed = false;  // under m_mutex
    std::vector<int> synced;    // under m_mutex
    std::set<int> closed;       // under m_mutex

private:
    std::mutex m_mutex;
};

// Lowers the file size limit of the process while alive: writes past it fail
// with EFBIG (SIGXFSZ ignored), as they fail with ENOSPC on a full disk.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
    }
    rlimit saved{};
    void (*old)(int) = nullptr;
};

