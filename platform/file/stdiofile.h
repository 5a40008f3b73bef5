// Files: CFile's open flags, the buffered text file CStdioFile used for the
// sample file, and CFileException, the error a failed open, write or close
// raises (the message dispatch shows its text).
#pragma once

#include <string>

#include "platform/base/cstring.h"
#include "platform/base/exception.h"

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    CFileException(int cause, int osError, const char* fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The text shown to the user, with the file's full path.
    CString GetErrorMessage() const override;
    static int CauseFromErrno(int err);

    int m_cause = none;
    int m_lOsError = 0;      // errno
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
};

// A file opened for writing, with its own buffer: lines reach the disk when
// the buffer fills and at Close. In text mode "\n" is written as "\r\n".
// While open, the file holds an advisory exclusive lock, so a second copy of
// the tool cannot take the same file as its target.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    ~CStdioFile();  // closes; a failure there is reported on stderr
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Returns FALSE and fills `error` (when given) on failure; nothing is
    // open afterwards then.
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
    // Throws CFileException when the buffer must go to disk and that fails;
    // the text of the failing call is then not kept, lines accepted before
    // stay buffered and go out with the next successful write or Close.
    void WriteString(const char* text);
    // Writes out the buffer and closes. Throws CFileException when the buffer
    // cannot be written; the file then stays open with its lines buffered.
    void Close();
    // Closes without throwing; buffered lines that cannot be written are lost.
    void Abort();
    void Flush();

    bool IsOpen() const { return m_fd >= 0; }
    CString GetFilePath() const { return m_path; }

    static constexpr size_t kBufferSize = 8192;

private:
    bool FlushBuffer(int& err);  // false with errno in err when not all went out
    int m_fd = -1;
    bool m_text = false;
    CString m_path;
    std::string m_buffer;
};
