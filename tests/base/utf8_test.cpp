// The UTF-8 decoder: well-formed text of every length, and each kind of
// malformed input under both policies.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/utf8.h"

namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u32string replaced;  // MalformedBytes::Replace
    std::u32string skipped;   // MalformedBytes::Skip
};

TEST(Utf8, DecodesWellFormedTextAndHandlesEachMalformedByte) {
    const Utf8Case cases[] = {
        {"empty", "", U"", U""},
        {"ASCII", "Ab 1", U"Ab 1", U"Ab 1"},
        {"two bytes", "\xC3\xA9", U"\u00E9", U"\u00E9"},
        {"three bytes (Hangul)", "\xEC\xA0\x80", U"\uC800", U"\uC800"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600", U"\U0001F600"},
        {"stray continuation byte", "a\x80" "b", U"a\uFFFDb", U"ab"},
        {"cut short at the end", "a\xEC\xA0", U"a\uFFFD\uFFFD", U"a"},
        {"cut short by ASCII", "\xC3" "a", U"\uFFFDa", U"a"},
        {"overlong form of '/'", "\xC0\xAF", U"\uFFFD\uFFFD", U""},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", U""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", U""},
        {"byte that starts nothing", "\xFF" "x", U"\uFFFDx", U"x"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.bytes, MalformedBytes::Replace), c.replaced) << c.what;
        EXPECT_EQ(DecodeUtf8(c.bytes, MalformedBytes::Skip), c.skipped) << c.what;
    }
}

TEST(Utf8, ReplacingIsTheDefault) { EXPECT_EQ(DecodeUtf8("\x80"), U"\uFFFD"); }

TEST(Utf8, RepairKeepsWellFormedTextAndReplacesEachMalformedByte) {
    const struct {
        const char* what;
        std::string bytes;
        std::string repaired;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"every length", "\xC3\xA9\xEC\xA0\x80\xF0\x9F\x98\x80", "\xC3\xA9\xEC\xA0\x80\xF0\x9F\x98\x80"},
        {"stray continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"cut short at the end", "\"\xEC\xA0", "\"\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong form of '\"'", "\xC0\xA2", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"byte that starts nothing", "\xFF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RepairUtf8(c.bytes), c.repaired) << c.what;
        EXPECT_EQ(DecodeUtf8(RepairUtf8(c.bytes)), DecodeUtf8(c.bytes)) << c.what;
    }
}

}  // namespace
