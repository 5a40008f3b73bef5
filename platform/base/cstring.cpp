// CString operations and the locale-independent printf formatting that
// CString and the text file share.

#include "cstring.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// A "C" locale object per thread, made on first use. Installing it with
// uselocale affects only the calling thread, so formatting never depends on
// (or disturbs) the process locale.
locale_t CLocale() {
    thread_local locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class ScopedCLocale {
public:
    ScopedCLocale() {
        locale_t c = CLocale();
        m_previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    }
    ~ScopedCLocale() {
        if (m_previous) uselocale(m_previous);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

}  // namespace

std::string FormatCLocale(const char* fmt, va_list args) {
    if (!fmt) return std::string();
    ScopedCLocale cLocale;
    char small[256];
    va_list probe;
    va_copy(probe, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, probe);
    va_end(probe);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_list again;
    va_copy(again, args);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    va_end(again);
    out.resize(static_cast<size_t>(n));
    return out;
}

void CString::FormatV(const char* fmt, va_list args) { m_str = FormatCLocale(fmt, args); }

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_str = FormatCLocale(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_str += FormatCLocale(fmt, args);
    va_end(args);
}

CString CString::Left(int n) const {
    if (n <= 0) return CString();
    return CString(m_str.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int first, int n) const {
    if (first < 0) first = 0;
    const int len = GetLength();
    if (first >= len) return CString();
    if (n < 0 || n > len - first) n = len - first;
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

int CString::Find(char c, int start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    const size_t at = m_str.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* s, int start) const {
    if (!s) return -1;
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    const size_t at = m_str.find(s, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
    const size_t at = m_str.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* from, const char* to) {
    if (!from || !*from) return 0;
    const size_t fromLen = std::strlen(from);
    const std::string with = to ? to : "";
    int count = 0;
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = m_str.find(from, pos)) != std::string::npos; pos = at + fromLen) {
        out.append(m_str, pos, at - pos);
        out += with;
        ++count;
    }
    if (count == 0) return 0;
    out.append(m_str, pos, std::string::npos);
    m_str.swap(out);
    return count;
}
