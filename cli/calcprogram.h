#pragma once

// quillmere-calc as a function: the arguments in, the answer on `out`,
// messages on `err`, and the exit status back. main() only forwards to it.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere::cli {

// Exit statuses, as documented in --help and the manual page.
inline constexpr int kExitAnswer = 0;     // an answer was printed
inline constexpr int kExitNoAnswer = 1;   // "not possible", or nothing fits
inline constexpr int kExitUsage = 2;      // an argument was refused
inline constexpr int kExitPresetFile = 3; // the named-targets file is unreadable or invalid

struct CalcSettings {
    std::filesystem::path installedTargets; // the presets file under /usr/share
};

// `arguments` excludes the program name.
[[nodiscard]] int RunCalc(const std::vector<std::string>& arguments, std::ostream& out,
                          std::ostream& err, const CalcSettings& settings);

} // namespace quillmere::cli
