#pragma once

// Quantities as the answers show them: exact where they are whole, else
// rounded to the nearest (ties to even), never cut.

#include "rational.h"

#include <string>

namespace quillmere::cli {

// "1440000", "29906.521": at most `places` decimals, trailing zeros dropped.
[[nodiscard]] std::string DecimalText(const budget::Rational& value, int places = 3);

// "0:01:30", "1:02:03.5": the fraction cut to at most 3 places, so that a
// duration shown is never longer than the one meant.
[[nodiscard]] std::string ClockText(const budget::Rational& seconds);

// "128 kbit/s", "128.5 kbit/s" for a rate in bit/s.
[[nodiscard]] std::string KbitText(const budget::Rational& bitsPerSecond);

} // namespace quillmere::cli
