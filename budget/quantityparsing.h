#pragma once

// Readers for what a user types on the command line: sizes with explicit
// units, bit rates, durations, frame rates and percentages. Each gives its
// value exactly, or a message that quotes the text and says what was expected.

#include "rational.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::budget {

template <typename T> struct ParseResult {
    std::optional<T> value;
    std::string error; // set when value is empty

    static ParseResult Ok(T v) { return {std::move(v), {}}; }
    static ParseResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }
};

// "700MiB", "1.5 GB", "4096B": B, kB, MB, GB are powers of 1000, KiB, MiB, GiB
// powers of 1024. The result is a whole number of bytes, at most 2^62.
[[nodiscard]] ParseResult<Int128> ParseByteSize(std::string_view text);

// "128k", "1.5M": bit/s with k = 1000 and M = 1000000; a whole number of bit/s.
[[nodiscard]] ParseResult<Int128> ParseBitRate(std::string_view text);

// "30", "29.97", "24000/1001": frames per second, above 0.
[[nodiscard]] ParseResult<Rational> ParseFrameRate(std::string_view text);

struct Duration {
    Rational seconds;
    std::optional<Rational> framesPerSecond; // from FRAMES@FPS
};

// "90", "90.5", "1:30", "1:02:03.5" or "2700@24000/1001"; above 0.
[[nodiscard]] ParseResult<Duration> ParseDuration(std::string_view text);

// "2", "2.5" or "2.5%": a share of the limit, from 0 up to (not including) 100.
[[nodiscard]] ParseResult<Rational> ParsePercent(std::string_view text);

// `text` without the `blanks` before and after it: by default the spaces and
// tabs that typing or pasting leaves around a value.
[[nodiscard]] std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t");

// Unsigned decimal text with an optional fraction ("12", "12.5", ".5"): at most
// 18 digits before the point and 9 after. Nothing for anything else.
[[nodiscard]] std::optional<Rational> ReadDecimal(std::string_view text);

} // namespace quillmere::budget
