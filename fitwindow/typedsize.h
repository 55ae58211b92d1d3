#pragma once

// A size limit as a person types it into the Size box: "20", "7.5", "12.34",
// "7,5" where the locale writes a decimal comma, in the unit chosen beside the
// box or one typed after the number ("700 MiB", "1.5GB"). The limit is the
// whole bytes the size holds, rounded down, so a limit rounded is never above
// the one stated.

#include "rational.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere::fitwindow {

// The units a size may be typed in, as the Size box offers them.
struct TypedSizeUnit {
    std::string_view name; // "MB"
    budget::Int128 bytes;  // 1000000
};
[[nodiscard]] std::span<const TypedSizeUnit> TypedSizeUnits();

struct TypedSize {
    budget::Int128 bytes = 0;
    std::string unit; // the unit it was read in
};

// The size `text` in `unit` (when the text names none), or a sentence saying
// what is accepted. `decimalSeparator` is the locale's ('.' or ','); a point
// is always taken as well.
[[nodiscard]] std::variant<TypedSize, std::string>
ReadTypedSize(std::string_view text, std::string_view unit, char decimalSeparator);

} // namespace quillmere::fitwindow
