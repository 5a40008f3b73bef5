// The platform's texts: which language a locale selects, and the table's
// entries in both languages.
#include <gtest/gtest.h>

#include <string>

#include "locale_env.h"
#include "platform/base/platform_text.h"

namespace {

using ptext::Id;
using ptext::Language;

struct EnvCase {
    const char* name;
    const char* lcAll;  // null: unset
    const char* lcMessages;
    const char* lang;
    const char* language;  // LANGUAGE, never decisive
    Language expected;
};

class LanguageChoiceTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(LanguageChoiceTest, FollowsTheFirstSetVariable) {
    const EnvCase& c = GetParam();
    EXPECT_EQ(ptext::LanguageFor(c.lcAll, c.lcMessages, c.lang), c.expected);
    LocaleEnv env;
    LocaleEnv::Put("LC_ALL", c.lcAll);
    LocaleEnv::Put("LC_MESSAGES", c.lcMessages);
    LocaleEnv::Put("LANG", c.lang);
    LocaleEnv::Put("LANGUAGE", c.language);
    EXPECT_EQ(ptext::UserLanguage(), c.expected);
}

constexpr Language K = Language::Korean;
constexpr Language E = Language::English;

INSTANTIATE_TEST_SUITE_P(
    Env, LanguageChoiceTest,
    ::testing::Values(EnvCase{"NothingSet", nullptr, nullptr, nullptr, nullptr, E},
                      EnvCase{"LangKorean", nullptr, nullptr, "ko_KR.UTF-8", nullptr, K},
                      EnvCase{"LangKoreanShort", nullptr, nullptr, "ko", nullptr, K},
                      EnvCase{"LangEnglish", nullptr, nullptr, "en_US.UTF-8", nullptr, E},
                      EnvCase{"LangC", nullptr, nullptr, "C.UTF-8", nullptr, E},
                      EnvCase{"MessagesOverLang", nullptr, "ko_KR.UTF-8", "en_US.UTF-8", nullptr, K},
                      EnvCase{"MessagesEnglishOverKoreanLang", nullptr, "C", "ko_KR.UTF-8", nullptr, E},
                      EnvCase{"AllOverEverything", "ko_KR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr, K},
                      EnvCase{"AllEnglishOverKorean", "C.UTF-8", "ko_KR.UTF-8", "ko_KR.UTF-8", nullptr, E},
                      EnvCase{"EmptyAllCountsAsUnset", "", "ko_KR.UTF-8", nullptr, nullptr, K},
                      EnvCase{"EmptyAllAndMessages", "", "", "ko_KR.eucKR", nullptr, K},
                      EnvCase{"LanguageNotConsulted", nullptr, nullptr, "en_US.UTF-8", "ko", E},
                      EnvCase{"LanguageAloneNotConsulted", nullptr, nullptr, nullptr, "ko_KR", E},
                      EnvCase{"KoOnlyAtTheStart", nullptr, nullptr, "en_KO", nullptr, E},
                      EnvCase{"CaseMatters", nullptr, nullptr, "KO_KR.UTF-8", nullptr, E}),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.name); });

// Both languages have a text for every entry, with the same placeholders.
TEST(PlatformTextTable, EveryEntryHasBothLanguagesAndTheSamePlaceholders) {
    auto placeholders = [](const std::string& s) {
        size_t n = 0;
        for (size_t at = s.find('%'); at != std::string::npos; at = s.find('%', at + 2)) {
            EXPECT_EQ(s.compare(at, 2, "%s"), 0) << "only %s is filled in: " << s;
            ++n;
        }
        return n;
    };
    for (int i = 0; i < static_cast<int>(Id::Count); ++i) {
        const std::string ko = ptext::Get(static_cast<Id>(i), K);
        const std::string en = ptext::Get(static_cast<Id>(i), E);
        EXPECT_FALSE(ko.empty()) << "entry " << i;
        EXPECT_FALSE(en.empty()) << "entry " << i;
        EXPECT_NE(ko, en) << "entry " << i;
        EXPECT_EQ(placeholders(ko), placeholders(en)) << ko << " / " << en;
    }
}

struct TextCase {
    const char* locale;
    Id id;
    const char* expected;
};

class PlatformTextByLocaleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlatformTextByLocaleTest, Shows) {
    LocaleEnv env;
    LocaleEnv::Put("LC_ALL", GetParam().locale);
    EXPECT_STREQ(ptext::Get(GetParam().id), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlatformTextByLocaleTest,
    ::testing::Values(TextCase{"ko_KR.UTF-8", Id::ButtonOk, "확인"}, TextCase{"en_US.UTF-8", Id::ButtonOk, "OK"},
                      TextCase{"ko_KR.UTF-8", Id::ButtonNo, "아니요(&N)"},
                      TextCase{"en_US.UTF-8", Id::ButtonNo, "&No"},
                      TextCase{"ko_KR.UTF-8", Id::MenuMove, "이동(&M)"},
                      TextCase{"C.UTF-8", Id::MenuMove, "&Move"},
                      TextCase{"ko_KR.UTF-8", Id::RefuseUnsigned, "양의 정수를 입력하십시오."},
                      TextCase{"en_US.UTF-8", Id::RefuseUnsigned, "Enter a positive whole number."},
                      TextCase{"ko_KR.UTF-8", Id::RefuseNumber, "숫자를 입력하십시오."},
                      TextCase{"en_US.UTF-8", Id::RefuseNumber, "Enter a number."}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
        return std::string(info.param.locale).substr(0, std::string(info.param.locale).find_first_of("._")) + "_" + std::to_string(info.index);
    });

TEST(PlatformTextFill, PutsTheValueInPlaceOfItsPlaceholderOnce) {
    LocaleEnv env;
    LocaleEnv::Put("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(ptext::Fill(Id::FileNotFound, "/tmp/a%sb.txt"), "/tmp/a%sb.txt was not found.");
    LocaleEnv::Put("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(ptext::Fill(Id::FileDiskFull, "/d/x.txt"), "/d/x.txt에 액세스하는 동안 디스크가 꽉 찼습니다.");
}

TEST(PlatformTextRecordingStopped, CountsLinesInBothLanguages) {
    LocaleEnv env;
    LocaleEnv::Put("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(ptext::RecordingStopped(0), "Recording stopped; the file holds 0 lines.");
    EXPECT_EQ(ptext::RecordingStopped(1), "Recording stopped; the file holds 1 line.");
    EXPECT_EQ(ptext::RecordingStopped(12345678901ULL), "Recording stopped; the file holds 12345678901 lines.");
    LocaleEnv::Put("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(ptext::RecordingStopped(1), "기록을 멈췄습니다. 파일에 1줄이 있습니다.");
    EXPECT_EQ(ptext::RecordingStopped(42), "기록을 멈췄습니다. 파일에 42줄이 있습니다.");
}

}  // namespace
