#pragma once

// How much a made file looks like its source: SSIM, by ffmpeg's ssim filter,
// over samples spread through the file (a fifth of each tenth), with the
// made picture scaled back to the source's size. And the words a person
// reads for a figure.

#include "rational.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

// The command that compares `made` with `source`, the source read from
// `sourceStartSeconds` for `seconds` (the cut the made file holds), its
// colours first turned as the output's were (`sourceColorFilters`, in order).
// ffmpeg prints the figure on its standard error (ReadSsim).
[[nodiscard]] std::vector<std::string>
SsimCommand(const std::string& ffmpeg, const std::filesystem::path& source,
            const std::filesystem::path& made, const budget::Rational& sourceStartSeconds,
            const budget::Rational& seconds,
            const std::vector<std::string>& sourceColorFilters = {});

// The "All:" figure of the filter's summary line, from 0 to 1.
[[nodiscard]] std::optional<double> ReadSsim(std::string_view ffmpegStderr);

// The bands a figure falls in, measured on the test corpus (the note of the
// change that made them gives the clips): at or above 0.97 the picture looks
// like the source; from 0.93 a little softer; from 0.88 visibly softer; below,
// blocky or smeared.
[[nodiscard]] std::string_view QualityWords(double ssim);

} // namespace quillmere::fit
