// CString: the one text type. 8-bit characters holding UTF-8, value semantics.
// Format uses printf conversions in the "C" locale whatever the user's locale
// is, so sample lines and chart numbers always use "." as decimal point.
#pragma once

#include <string>
#include <cstdarg>

#include "types.h"

class CString {
public:
    CString() = default;
    CString(const char* s) : m_str(s ? s : "") {}
    CString(const std::string& s) : m_str(s) {}
    CString(const char* s, int len) : m_str(s, static_cast<size_t>(len)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    // printf-style, locale independent ("C" numeric conventions).
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    CString Left(int n) const;
    CString Mid(int first, int n = -1) const;
    int Find(char c, int start = 0) const;
    int Find(const char* s, int start = 0) const;
    int ReverseFind(char c) const;
    int Replace(const char* from, const char* to);

    CString& operator=(const char* s) { m_str = s ? s : ""; return *this; }
    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(const char* s) { m_str += s ? s : ""; return *this; }
    CString& operator+=(char c) { m_str += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

private:
    std::string m_str;
};

// vsnprintf in the "C" locale into a std::string; shared by CString and
// the text file so both format numbers the same way.
std::string FormatCLocale(const char* fmt, va_list args);
