/*
 * Reads a typed size limit into whole bytes plus the unit it was read in, or returns a sentence
 * for the user. The text is trimmed and split into a leading run of digits, points and commas,
 * followed by an optional unit. The locale's separator becomes a point, and the value is
 * multiplied by the unit's bytes and floored. TypedSizeUnits gives the Size box the same table in
 * the same order.
 */
#include "typedsize.h"

#include "quantityparsing.h"

#include <algorithm>
#include <array>
#include <span>

namespace quillmere::fitwindow {

using budget::Int128;
using budget::Rational;

namespace {

// No two names are equal when case is ignored, so the first match FindUnit returns is the only
// one.
constexpr std::array<TypedSizeUnit, 8> kUnits{{
    {"MB", 1'000'000},
    {"MiB", Int128(1) << 20},
    {"GB", 1'000'000'000},
    {"GiB", Int128(1) << 30},
    {"kB", 1'000},
    {"KiB", Int128(1) << 10},
    {"B", 1},
    {"TB", 1'000'000'000'000},
}};

// The largest limit taken: as the command line's sizes, 2^62 bytes.
constexpr Int128 kMaxBytes = Int128(1) << 62;

// A linear search comparing names of equal length, with ASCII letters folded to lower case.
const TypedSizeUnit* FindUnit(std::string_view name) {
    for (const TypedSizeUnit& unit : kUnits) {
        // "mb", "Mb" and "MB" are all meant as megabytes; "MiB" keeps its i.
        if (name.size() == unit.name.size() &&
            std::equal(name.begin(), name.end(), unit.name.begin(), [](char a, char b) {
                const auto lower = [](char c) {
                    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                };
                return lower(a) == lower(b);
            })) {
            return &unit;
        }
    }
    return nullptr;
}

std::string Accepted(char decimalSeparator) {
    const std::string example =
        decimalSeparator == ',' ? std::string("20 or 7,5") : std::string("20 or 7.5");
    return "Type the size as a number such as " + example +
           ", in MB, MiB, GB, GiB or kB (chosen beside it or typed after the number).";
}

bool StartsWithMinus(std::string_view text) {
    // "-3" and "−3" (U+2212, as some keyboards and copied texts give it).
    return text.starts_with('-') || text.starts_with("\xE2\x88\x92");
}

} // namespace

std::span<const TypedSizeUnit> TypedSizeUnits() {
    return kUnits;
}

std::variant<TypedSize, std::string> ReadTypedSize(std::string_view text, std::string_view unit,
                                                   char decimalSeparator) {
    const std::string_view typed = budget::Trimmed(text);
    if (typed.empty()) {
        return std::string("Type a size, or choose a target.");
    }
    if (StartsWithMinus(typed)) {
        return "A size cannot be below 0. " + Accepted(decimalSeparator);
    }
    // The number, then a unit if one is typed.
    const auto numberEnd = typed.find_first_not_of("0123456789.,");
    std::string number(typed.substr(0, numberEnd));
    const std::string_view unitTyped = numberEnd == std::string_view::npos
                                           ? std::string_view{}
                                           : budget::Trimmed(typed.substr(numberEnd));
    if (decimalSeparator != '.') {
        if (number.find('.') != std::string::npos &&
            number.find(decimalSeparator) != std::string::npos) {
            // "1.234,5": grouped thousands are not taken, to leave no doubt.
            return Accepted(decimalSeparator);
        }
        // After this, "7,5" and "7.5" both read as 7.5 in a comma locale.
        std::replace(number.begin(), number.end(), decimalSeparator, '.');
    }
    const std::optional<Rational> value = budget::ReadDecimal(number);
    // A typed unit wins over the chosen one, and an unknown unit gets the accepted-forms sentence.
    const TypedSizeUnit* named = FindUnit(unitTyped.empty() ? unit : unitTyped);
    if (!value || named == nullptr) {
        return Accepted(decimalSeparator);
    }
    // Floored, so the limit never rises. For example, 7.5 MB is 7,500,000 bytes, and 0.1 KiB is
    // 102.4, which becomes 102.
    const Int128 bytes = (*value * Rational(named->bytes)).Floor();
    // Also catches a positive value that floors to 0, such as 0.5 B.
    if (bytes <= 0) {
        return "A size must be more than 0. " + Accepted(decimalSeparator);
    }
    // Checked after flooring, so exactly 2^62 bytes is still taken.
    if (bytes > kMaxBytes) {
        return std::string("That size is beyond any disc or upload: type a smaller one.");
    }
    return TypedSize{bytes, std::string(named->name)};
}

} // namespace quillmere::fitwindow
