#pragma once

// The Windows language identifiers (LANGIDs) of the user's languages, taken
// on this platform from the POSIX locale environment the way Wine takes
// them: the interface language from LC_ALL, LC_MESSAGES or LANG, the locale
// from LC_ALL, LC_CTYPE or LANG.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quillmere::platform {

inline constexpr std::uint16_t kLangIdEnglishUs = 0x0409;

// The LANGID of a POSIX locale name, language[_territory][.codeset][@modifier]
// ("de_DE.UTF-8", "sr_RS@latin", "fr"). A language without a territory, or
// with one the table lacks, gives the language's default territory. "C",
// "POSIX" and their codeset forms ("C.UTF-8") are English (United States).
// None for a language the table does not know.
[[nodiscard]] std::optional<std::uint16_t> LangIdForLocaleName(std::string_view name);

struct UserLanguages {
    std::uint16_t interfaceLanguage = kLangIdEnglishUs;
    std::uint16_t locale = kLangIdEnglishUs;
    std::uint16_t system = kLangIdEnglishUs;
};

// Reads a variable of the environment; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The languages that the environment names. A category whose name the table
// does not know follows the other one, and English (United States) stands
// where neither is known. The system's language is the locale's, as on a
// single-user desktop. When `localeExists` says that the environment's
// locales are not installed, the C library would run in "C" and so does this.
[[nodiscard]] UserLanguages UserLanguagesFrom(const EnvironmentLookup& environment,
                                              bool localeExists = true);

// The languages of this process's environment, with the C library deciding
// whether its locales exist; read on the first call.
[[nodiscard]] UserLanguages UserLanguagesOfProcess();

} // namespace quillmere::platform
