// Sets the locale variables of the environment for one test and puts back
// what was there before. The platform reads them whenever it shows a text of
// its own, so a test picks the language of those texts:
//
//   LocaleEnv korean("ko_KR.UTF-8");   // LC_ALL=ko_KR.UTF-8 until the end of the scope
#pragma once

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

class LocaleEnv {
public:
    // Saves LC_ALL, LC_MESSAGES, LANG and LANGUAGE; with `lcAll`, sets LC_ALL.
    explicit LocaleEnv(const char* lcAll = nullptr) {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        if (lcAll) Put("LC_ALL", lcAll);
    }
    ~LocaleEnv() {
        for (size_t i = 0; i < std::size(kNames); ++i) Put(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;

    // Sets a variable, or removes it when `value` is null.
    static void Put(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::optional<std::string>> m_saved;
};
