// Opening a file to read only when it is a regular file. A named pipe, a
// device (/dev/zero), a socket or a folder given where a recording is
// expected is refused at once: the open does not block (O_NONBLOCK, so a
// pipe without a writer cannot hang it), and what was opened is checked with
// fstat, so nothing can be swapped in between a check and the open. A
// symbolic link to a regular file is followed.
#pragma once

#include <cstdint>
#include <string>

struct RegularFile {
    int fd = -1;        // open for reading, blocking again; -1 on failure
    int error = 0;      // errno when fd is -1: ENXIO for a pipe, device or socket, EISDIR for a folder
    int64_t size = 0;   // bytes when opened
};

RegularFile OpenRegularFile(const std::string& path);

// The message for a failed open: "not a regular file" for ENXIO, else the
// system's text for the error.
std::string RegularFileErrorText(int error);
