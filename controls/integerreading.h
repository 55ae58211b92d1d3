#pragma once

// How the numeric spin box turns its text into a number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// Optional leading blanks, then either an optional sign and decimal digits
// that fit the signed 32-bit range, or a hexadecimal number introduced by
// "$", "x", "X", "0x" or "0X" with at most eight significant digits, read as
// a 32-bit two's-complement value. The whole text must be used; anything
// else (the empty text, trailing blanks, a decimal point) is no number.
[[nodiscard]] std::optional<std::int32_t> ReadInteger(std::string_view text);

// ReadInteger, with 0 for text that is no number.
[[nodiscard]] inline std::int32_t IntegerValueOf(std::string_view text) {
    return ReadInteger(text).value_or(0);
}

} // namespace quillmere
