/*
 * Reads the three typed facts in order: duration, frame rate, then audio rates. It returns the
 * first error, prefixed with its field, or all the facts. Audio rates are a comma-separated list,
 * and each item is read by budget::ParseBitRate.
 */
#include "typedsource.h"

#include "quantityparsing.h"

#include <algorithm>

namespace quillmere::fitwindow {

namespace {

bool IsPlainNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

} // namespace

std::variant<TypedSource, std::string> ReadTypedSource(std::string_view duration,
                                                       std::string_view framesPerSecond,
                                                       std::string_view audioRates) {
    TypedSource typed;
    const auto length = budget::ParseDuration(budget::Trimmed(duration));
    if (!length.value) {
        return "Duration: " + length.error + ".";
    }
    typed.durationSeconds = length.value->seconds;
    const auto rate = budget::ParseFrameRate(budget::Trimmed(framesPerSecond));
    if (!rate.value) {
        return "Frame rate: " + rate.error + ".";
    }
    typed.framesPerSecond = *rate.value;
    std::string_view rest = audioRates;
    // The loop ends when only blanks remain, so a blank field gives no tracks. An empty item
    // between two commas still goes to ParseBitRate.
    while (!budget::Trimmed(rest).empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = budget::Trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // A bare number gets a "k", so "128" reads as 128 kbit/s, while "96k" is passed on as
        // typed.
        const std::string text = IsPlainNumber(item) ? std::string(item) + "k" : std::string(item);
        const auto bits = budget::ParseBitRate(text);
        if (!bits.value) {
            return "Audio rates: " + bits.error + ".";
        }
        typed.audioBitsPerSecond.push_back(*bits.value);
    }
    return typed;
}

} // namespace quillmere::fitwindow
