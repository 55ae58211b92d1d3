#include "localelanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace quillmere::platform {
namespace {

struct NameCase {
    const char* name;
    const char* locale;
    std::optional<std::uint16_t> langId;
};

class LangIdForLocaleNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LangIdForLocaleNameTest, MapsThePosixName) {
    EXPECT_EQ(LangIdForLocaleName(GetParam().locale), GetParam().langId);
}

const NameCase kNames[] = {
    {"GermanGermany", "de_DE.UTF-8", 0x0407},
    {"GermanAustria", "de_AT.UTF-8", 0x0C07},
    {"FrenchCanada", "fr_CA", 0x0C0C},
    {"Japanese", "ja_JP.UTF-8", 0x0411},
    {"SpanishSpainIsTheModernSort", "es_ES.UTF-8", 0x0C0A},
    {"ChineseTaiwan", "zh_TW.UTF-8", 0x0404},
    {"PortugueseBrazil", "pt_BR.ISO-8859-1", 0x0416},
    {"LanguageAloneIsItsDefaultTerritory", "de", 0x0407},
    {"UnknownTerritoryIsTheLanguagesDefault", "de_BE.UTF-8", 0x0407},
    {"EuroModifierIgnored", "fr_FR.ISO-8859-15@euro", 0x040C},
    {"LatinSerbian", "sr_RS.UTF-8@latin", 0x241A},
    {"CyrillicSerbian", "sr_RS.UTF-8", 0x281A},
    {"ThreeLetterLanguage", "fil_PH.UTF-8", 0x0464},
    {"C", "C", 0x0409},
    {"CUtf8", "C.UTF-8", 0x0409},
    {"Posix", "POSIX", 0x0409},
    {"UnknownLanguage", "xx_YY.UTF-8", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Names, LangIdForLocaleNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& row) { return std::string(row.param.name); });

struct EnvironmentCase {
    const char* name;
    std::map<std::string, std::string> variables;
    std::uint16_t interfaceLanguage;
    std::uint16_t locale;
};

class UserLanguagesTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(UserLanguagesTest, FollowsTheCategoriesAsWineDoes) {
    const auto& variables = GetParam().variables;
    const UserLanguages languages = UserLanguagesFrom([&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(languages.interfaceLanguage, GetParam().interfaceLanguage);
    EXPECT_EQ(languages.locale, GetParam().locale);
    EXPECT_EQ(languages.system, GetParam().locale);
}

const EnvironmentCase kEnvironments[] = {
    {"Nothing", {}, 0x0409, 0x0409},
    {"LangAlone", {{"LANG", "fr_FR.UTF-8"}}, 0x040C, 0x040C},
    {"CUtf8", {{"LANG", "C.UTF-8"}}, 0x0409, 0x0409},
    {"LcAllOverridesEverything",
     {{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}},
     0x0407,
     0x0407},
    {"EmptyLcAllIsUnset", {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", ""}}, 0x0411, 0x0411},
    // The two mixed settings, where Wine shows German.
    {"MessagesFromLcMessages",
     {{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
     0x0407,
     0x040C},
    {"CMessagesFollowTheLocale",
     {{"LANG", "C.UTF-8"}, {"LC_CTYPE", "de_DE.UTF-8"}},
     0x0407,
     0x0407},
    {"CLocaleFollowsTheMessages",
     {{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}},
     0x0411,
     0x0411},
    {"UnknownLanguageCountsAsNone", {{"LANG", "xx_YY.UTF-8"}}, 0x0409, 0x0409},
};

INSTANTIATE_TEST_SUITE_P(Environments, UserLanguagesTest, ::testing::ValuesIn(kEnvironments),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UserLanguagesTest, LocalesThatDoNotExistRunAsC) {
    const UserLanguages languages =
        UserLanguagesFrom([](const char*) { return "de_DE.UTF-8"; }, false);
    EXPECT_EQ(languages.interfaceLanguage, 0x0409);
    EXPECT_EQ(languages.locale, 0x0409);
}

} // namespace
} // namespace quillmere::platform
