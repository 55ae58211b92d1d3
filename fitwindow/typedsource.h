#pragma once

// The facts a person types in place of a file that cannot be read: a
// duration, a frame rate and the rate of each audio track.

#include "rational.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::fitwindow {

struct TypedSource {
    budget::Rational durationSeconds;
    budget::Rational framesPerSecond;
    std::vector<budget::Int128> audioBitsPerSecond;
};

// "1:30:00" or "5400", "25" or "24000/1001", and audio rates separated by
// commas ("128, 96k"; a bare number is kbit/s; empty for no audio). The facts,
// or a sentence saying which one is wrong.
[[nodiscard]] std::variant<TypedSource, std::string>
ReadTypedSource(std::string_view duration, std::string_view framesPerSecond,
                std::string_view audioRates);

} // namespace quillmere::fitwindow
