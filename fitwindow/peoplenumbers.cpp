/*
 * Turns exact byte counts, shares and durations into short texts for display. SizeUnits comes from
 * UnitsOf, and it picks one of two unit tables. SizeText moves the value into the largest unit it
 * reaches and rounds it to three significant figures, stepping up a unit when rounding reaches
 * 1000. PercentText shows whole percents but never shows 0 % or 100 % for a partial share.
 * ClockText writes seconds as m:ss or h:mm:ss.
 */
#include "peoplenumbers.h"

#include "quantityparsing.h"

#include <array>
#include <cmath>

namespace quillmere::fitwindow {

using budget::Int128;
using budget::Rational;

// Any 'i' selects binary, so "MiB" and "KiB" do and "MB" and "B" do not; an empty unit reads as
// decimal.
SizeUnits UnitsOf(std::string_view unit) {
    return unit.find('i') != std::string_view::npos ? SizeUnits::Binary : SizeUnits::Decimal;
}

namespace {

struct Unit {
    Int128 factor;
    const char* name;
};

constexpr std::array<Unit, 5> kDecimal{
    {{1, "B"}, {1'000, "kB"}, {1'000'000, "MB"}, {1'000'000'000, "GB"}, {1'000'000'000'000, "TB"}}};
constexpr std::array<Unit, 5> kBinary{{{1, "B"},
                                       {Int128(1) << 10, "KiB"},
                                       {Int128(1) << 20, "MiB"},
                                       {Int128(1) << 30, "GiB"},
                                       {Int128(1) << 40, "TiB"}}};

// Decimals for three significant figures of a value from 1 up to 1000.
int DecimalsFor(const Rational& value) {
    // Examples: 9.87 gets two decimals, 19.5 gets one, and 650 gets none.
    return value >= Rational(100) ? 0 : value >= Rational(10) ? 1 : 2;
}

} // namespace

std::string SizeText(const Rational& bytes, SizeUnits units) {
    const auto& table = units == SizeUnits::Binary ? kBinary : kDecimal;
    // Below 1000 bytes the count is shown whole, rounded and grouped.
    if (bytes < Rational(1000)) {
        return budget::ToGroupedString(budget::RoundToNearest(bytes)) + " B";
    }
    std::size_t chosen = 1;
    // Starts at index 1, since from 1000 bytes on no value is shown in bytes, and climbs while the
    // next factor fits. For example, 1,500,000 bytes in binary reaches MiB and reads 1.43.
    while (chosen + 1 < table.size() && bytes >= Rational(table[chosen + 1].factor)) {
        ++chosen;
    }
    // From 1000 B on, in the next unit up: 1000 B reads "0.98 KiB".
    Rational value = bytes / Rational(table[chosen].factor);
    std::string text = budget::ToRoundedString(value, DecimalsFor(value));
    // 999.6 kB rounds to 1000 kB: that is 1 MB.
    if (budget::ReadDecimal(text).value_or(Rational(0)) >= Rational(1000) &&
        chosen + 1 < table.size()) {
        // Recomputed from the bytes, not from the rounded text. For example, 999,600 bytes gives
        // 0.9996 MB, which becomes "1.00" and is trimmed to "1". At TB there is no higher unit, so
        // the figures are kept.
        ++chosen;
        value = bytes / Rational(table[chosen].factor);
        text = budget::ToRoundedString(value, DecimalsFor(value));
    }
    return budget::WithoutTrailingZeros(text) + " " + table[chosen].name;
}

std::string GroupedBytes(Int128 bytes) {
    return budget::ToGroupedString(bytes) + " B";
}

std::string PercentText(const Rational& part, const Rational& whole) {
    const Rational share = part * Rational(100) / whole;
    const Int128 rounded = budget::RoundToNearest(share);
    if (share > Rational(0) && share < Rational(100)) {
        // Only a share strictly between 0 and 100 gets these texts. Exact 0, exact 100 and shares
        // outside that range show the rounded whole number.
        if (rounded >= 100) {
            // 99.96 % is not full: one decimal, rounded down.
            return budget::ToFixedString(share, 1) + " %";
        }
        if (rounded <= 0) {
            // For example, 0.04 reads "under 0.1 %" and 0.25 reads "0.25 %".
            if (share < Rational(1, 10)) {
                return "under 0.1 %";
            }
            // Two figures, rounded down: a margin of 0.25 % reads as typed.
            return budget::WithoutTrailingZeros(budget::ToFixedString(share, 2)) + " %";
        }
    }
    return budget::ToDecimalString(rounded) + " %";
}

std::string ClockText(double seconds) {
    // Negative times show as 0:00. Examples: 65 s reads "1:05" and 3723 s reads "1:02:03".
    const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    const auto two = [](long long value) {
        return (value < 10 ? "0" : "") + std::to_string(value);
    };
    if (whole >= 3600) {
        return std::to_string(whole / 3600) + ":" + two(whole / 60 % 60) + ":" + two(whole % 60);
    }
    return std::to_string(whole / 60) + ":" + two(whole % 60);
}

} // namespace quillmere::fitwindow
