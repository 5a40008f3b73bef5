// Errors that carry a text for the user. Handlers raise them; the window
// system catches them at its dispatch and hands the text to the error
// reporter the application installed.
#pragma once

#include "cstring.h"

class CException {
public:
    virtual ~CException() = default;
    virtual CString GetErrorMessage() const = 0;
};

// A resource (a window class, a picture) could not be had.
class CResourceException : public CException {
public:
    CString GetErrorMessage() const override;
};

// Memory ran out; the dispatch also reports std::bad_alloc with this text.
class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

// An error already put before the user (a refused field of a dialog): it
// only stops what was running; nobody reports it again.
struct CUserException {};
