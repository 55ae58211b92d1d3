#pragma once

// quillmere-calc as a function: the arguments in, the answer on `out`,
// messages on `err`, and the exit status back. main() only forwards to it.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere::cli {

struct CalcSettings {
    std::filesystem::path installedTargets; // the named-targets file beside the program
    bool stderrIsTerminal = false;          // progress is drawn as a bar
    std::string ffmpeg = "ffmpeg";          // the programs --from and --encode run
    std::string ffprobe = "ffprobe";
};

// `arguments` excludes the program name.
[[nodiscard]] int RunCalc(const std::vector<std::string>& arguments, std::ostream& out,
                          std::ostream& err, const CalcSettings& settings);

} // namespace quillmere::cli
