/*
 * Measures how close an encoded file looks to its source. SsimCommand builds an ffmpeg argument
 * list that compares sampled frames of both with the ssim filter and discards the output, ReadSsim
 * takes the overall score from the log text that run writes, and QualityWords turns that score
 * into a phrase.
 */
#include "picturequality.h"

#include "fitplan.h"

#include <charconv>

namespace quillmere::fit {

std::vector<std::string> SsimCommand(const std::string& ffmpeg, const std::filesystem::path& source,
                                     const std::filesystem::path& made,
                                     const budget::Rational& sourceStartSeconds,
                                     const budget::Rational& seconds,
                                     const std::vector<std::string>& sourceColorFilters) {
    // A fifth of every tenth of the file: spread over all of it, a fifth of
    // its frames compared. Both sides count time from their first frame.
    const budget::Rational tenth = seconds / budget::Rational(10);
    // mod(t, tenth) < tenth/5 keeps the first fifth of each tenth: for 60 seconds, tenth is 6 and
    // frames at 0–1.2 s, 6–7.2 s and so on are kept, 12 s in all; the backslashes keep the
    // expression's commas from splitting the filter chain.
    const std::string pick = "setpts=PTS-STARTPTS,select='lt(mod(t\\," +
                             budget::ToFixedString(tenth, 6) + ")\\," +
                             budget::ToFixedString(tenth / budget::Rational(5), 6) + ")'";
    // The source's tone map after the pick: only the compared frames pay for it.
    std::string sourceChain;
    for (const std::string& filter : sourceColorFilters) {
        sourceChain += "," + filter;
    }
    std::vector<std::string> command{ffmpeg, "-nostdin", "-hide_banner", "-nostats", "-v", "info"};
    // -ss and -t come before the first -i, so they seek and limit the source only.
    if (sourceStartSeconds > budget::Rational(0)) {
        command.insert(command.end(), {"-ss", budget::ToFixedString(sourceStartSeconds, 6)});
    }
    // Both sides become yuv420p and scale2ref resizes the made file's frames to the source's size,
    // so ssim compares frames of one size; -an -sn -dn drop other streams and the null muxer
    // discards the frames.
    command.insert(command.end(),
                   {"-t", budget::ToFixedString(seconds, 6), "-i", FileArgument(source), "-i",
                    FileArgument(made), "-lavfi",
                    "[0:v:0]" + pick + sourceChain + ",format=yuv420p[s];[1:v:0]" + pick +
                        ",format=yuv420p[m];[m][s]scale2ref=flags=bicubic[m2][s2];"
                        "[m2][s2]ssim",
                    "-an", "-sn", "-dn", "-f", "null", "-"});
    return command;
}

std::optional<double> ReadSsim(std::string_view text) {
    // The last "SSIM Y:" line is used and its "All:" must lie on that same line; for "SSIM Y:0.98
    // U:0.99 V:0.99 All:0.985" the number read is 0.985.
    const std::size_t line = text.rfind("SSIM Y:");
    if (line == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t all = text.find("All:", line);
    const std::size_t end = text.find('\n', line);
    if (all == std::string_view::npos || (end != std::string_view::npos && all > end)) {
        return std::nullopt;
    }
    const char* first = text.data() + all + 4;
    double value = 0;
    const auto [stop, error] = std::from_chars(first, text.data() + text.size(), value);
    // from_chars skips no leading space, and the range test also rejects NaN, so only a score from
    // 0 to 1 is returned.
    if (error != std::errc() || stop == first || !(value >= 0 && value <= 1)) {
        return std::nullopt;
    }
    return value;
}

std::string_view QualityWords(double ssim) {
    // The first threshold met wins: 0.95 fails 0.97 but meets 0.93, so it reads as a little
    // softer.
    if (ssim >= 0.97) {
        return "looks close to the source";
    }
    if (ssim >= 0.93) {
        return "looks a little softer than the source";
    }
    if (ssim >= kBlockyBelowSsim) {
        return "looks visibly softer than the source";
    }
    return "looks blocky or smeared";
}

} // namespace quillmere::fit
