#include "query.h"

namespace lsl {

namespace {

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

void SkipSpaces(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
}

}  // namespace

std::optional<std::vector<QueryTest>> ParseQuery(std::string_view s) {
    std::vector<QueryTest> tests;
    for (;;) {
        SkipSpaces(s);
        std::size_t n = 0;
        while (n < s.size() && NameChar(s[n])) ++n;
        if (n == 0 || (s[0] >= '0' && s[0] <= '9') || s[0] == '-' || s[0] == '.') return std::nullopt;
        QueryTest test{std::string(s.substr(0, n)), {}};
        s.remove_prefix(n);
        SkipSpaces(s);
        if (s.empty() || s.front() != '=') return std::nullopt;
        s.remove_prefix(1);
        SkipSpaces(s);
        if (s.empty() || (s.front() != '\'' && s.front() != '"')) return std::nullopt;
        const char quote = s.front();
        const auto close = s.find(quote, 1);
        if (close == std::string_view::npos) return std::nullopt;
        test.value = std::string(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
        tests.push_back(std::move(test));
        SkipSpaces(s);
        if (s.empty()) return tests;
        // "and" must stand as a word of its own
        if (s.substr(0, 3) != "and" || s.size() == 3 || NameChar(s[3])) return std::nullopt;
        s.remove_prefix(3);
    }
}

bool Matches(const std::vector<QueryTest>& tests, const InfoFields& fields) {
    for (const QueryTest& test : tests) {
        bool found = false;
        for (const auto& [name, value] : fields)
            if (name == test.field) {
                found = value == test.value;
                break;
            }
        if (!found) return false;
    }
    return !tests.empty();
}

bool Matches(std::string_view query, const InfoFields& fields) {
    const auto tests = ParseQuery(query);
    return tests && Matches(*tests, fields);
}

}  // namespace lsl
