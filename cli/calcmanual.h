#pragma once

// The manual page and the bash completion, made from the table of words at
// build time (tools/calcdocs), so that neither states a word of its own.

#include <string>
#include <string_view>

namespace quillmere::cli {

// The manual page: `pageTemplate` with {{SYNOPSIS}}, {{WINDOW_WORDS}},
// {{TARGET_WORDS}}, {{COMMON_WORDS}}, {{UNITS}}, {{EXIT_STATUS}} and {{EXAMPLES}}
// replaced by troff made from the table.
[[nodiscard]] std::string ManualPage(std::string_view pageTemplate);

// A bash completion script for quillmere-calc.
[[nodiscard]] std::string BashCompletion();

} // namespace quillmere::cli
