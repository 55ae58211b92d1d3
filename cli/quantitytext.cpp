#include "quantitytext.h"

#include <iomanip>
#include <sstream>

namespace quillmere::cli {

std::string DecimalText(const budget::Rational& value, int places) {
    if (value.IsWhole()) {
        return budget::ToDecimalString(value.Numerator());
    }
    std::string text = budget::WithoutTrailingZeros(budget::ToRoundedString(value, places));
    return text == "-0" ? "0" : text;
}

std::string ClockText(const budget::Rational& seconds) {
    const budget::Int128 whole = seconds.Floor();
    const budget::Rational fraction = seconds - budget::Rational(whole);
    std::ostringstream text;
    text << budget::ToDecimalString(whole / 3600) << ":" << std::setw(2) << std::setfill('0')
         << static_cast<int>(whole / 60 % 60) << ":" << std::setw(2)
         << static_cast<int>(whole % 60);
    if (fraction.Numerator() != 0) {
        const std::string digits =
            budget::WithoutTrailingZeros(budget::ToFixedString(fraction, 3)); // "0.5", or "0"
        if (digits != "0") {
            text << digits.substr(1);
        }
    }
    return text.str();
}

std::string KbitText(const budget::Rational& bitsPerSecond) {
    return DecimalText(bitsPerSecond / budget::Rational(1000)) + " kbit/s";
}

} // namespace quillmere::cli
