// CString: locale-independent formatting and the substring operations.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/cstring.h"
#include "temp_folder.h"

namespace {

// Switches the process to a German locale (decimal comma) for one test and
// back to "C" afterwards. When the system has no such locale, one is built
// with localedef into a temporary folder and found through LOCPATH.
class GermanLocale {
public:
    GermanLocale() {
        if (Try()) return;
        m_folder.emplace("locale");
        const std::string cmd = "localedef -i de_DE -f UTF-8 " + (*m_folder / "de_DE.UTF-8") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) > 1) return;  // 1: built with warnings
        setenv("LOCPATH", m_folder->Path().c_str(), 1);
        Try();
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        if (m_folder) unsetenv("LOCPATH");
    }
    bool Active() const { return m_active; }

private:
    bool Try() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name)) return m_active = true;
        return false;
    }
    bool m_active = false;
    std::optional<TempFolder> m_folder;
};

}  // namespace

TEST(CStringFormat, UsesTheCLocaleWhateverTheProcessLocale) {
    GermanLocale german;
    if (!german.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale and localedef could not make one";
    char native[32];
    std::snprintf(native, sizeof native, "%.1f", 0.5);
    ASSERT_STREQ(native, "0,5") << "the German locale is not in effect";

    struct Case {
        double value;
        const char* expected;
    };
    for (const Case& k : {Case{-0.0, "-0.000000"}, Case{0.0, "0.000000"}, Case{-3.732, "-3.732000"},
                          Case{1.044, "1.044000"}, Case{1234567.5, "1234567.500000"}}) {
        CString s;
        s.Format("%f", k.value);
        EXPECT_EQ(s, k.expected);
    }
    CString line;
    line.Format("%f\t%f\n", 0.5, -1.0);
    EXPECT_EQ(line, "0.500000\t-1.000000\n");
    CString axis;
    axis.Format("%.*lf", 1, 2.0 / 3.0);
    EXPECT_EQ(axis, "0.7");
    // The process locale is left as it was.
    std::snprintf(native, sizeof native, "%.1f", 0.5);
    EXPECT_STREQ(native, "0,5");
}

TEST(CStringFormat, LongResultsAppendAndUnsigned) {
    CString s;
    s.Format("%s|%0300d", "x", 7);
    EXPECT_EQ(s.GetLength(), 302);
    EXPECT_EQ(s.Left(2), "x|");
    EXPECT_EQ(s.Mid(301), "7");
    s.Format("%u", 4294967295u);
    EXPECT_EQ(s, "4294967295");
    s.AppendFormat(" %s %d", "and", -5);
    EXPECT_EQ(s, "4294967295 and -5");
    s.AppendFormat("%s", "");
    EXPECT_EQ(s, "4294967295 and -5");
}

TEST(CString, SubstringsAndSearches) {
    const CString s("C:\\data\\path.txt");
    struct LeftCase {
        int n;
        const char* expected;
    };
    for (const LeftCase& k : {LeftCase{0, ""}, LeftCase{-3, ""}, LeftCase{2, "C:"}, LeftCase{100, "C:\\data\\path.txt"}})
        EXPECT_EQ(s.Left(k.n), k.expected) << "Left(" << k.n << ")";
    struct MidCase {
        int first, n;
        const char* expected;
    };
    for (const MidCase& k : {MidCase{3, 4, "data"}, MidCase{8, -1, "path.txt"}, MidCase{-2, 2, "C:"},
                             MidCase{16, -1, ""}, MidCase{40, 2, ""}, MidCase{12, 100, ".txt"}})
        EXPECT_EQ(s.Mid(k.first, k.n), k.expected) << "Mid(" << k.first << "," << k.n << ")";
    EXPECT_EQ(s.Find('\\'), 2);
    EXPECT_EQ(s.Find('\\', 3), 7);
    EXPECT_EQ(s.Find('#'), -1);
    EXPECT_EQ(s.Find('C', 20), -1);
    EXPECT_EQ(s.Find("path"), 8);
    EXPECT_EQ(s.Find("data", 4), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.ReverseFind('\\'), 7);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
}

TEST(CString, ReplaceCountsAndHandlesOverlapAndGrowth) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int count;
        const char* result;
    };
    const Case cases[] = {
        {"a.b.c", ".", "\\", 2, "a\\b\\c"},
        {"aaa", "aa", "b", 1, "ba"},        // left to right, no overlap
        {"abc", "b", "bbb", 1, "abbbc"},    // replacement contains the pattern
        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "x", 0, "abc"},
        {"abab", "ab", "", 2, ""},
        {"", "a", "b", 0, ""},
    };
    for (const Case& k : cases) {
        CString s(k.text);
        EXPECT_EQ(s.Replace(k.from, k.to), k.count) << k.text;
        EXPECT_EQ(s, k.result) << k.text;
    }
}
