#pragma once

// Numbers as people read them: sizes in the units limits are stated in, with
// three figures ("19.5 MB", "650 MiB"), percentages rounded one way
// everywhere, and whole numbers in groups of three. Exact bytes belong in
// details and tooltips (GroupedBytes).

#include "rational.h"

#include <string>

namespace quillmere::fitwindow {

enum class SizeUnits {
    Decimal, // kB, MB, GB: powers of 1000
    Binary   // KiB, MiB, GiB: powers of 1024
};

// The units a limit stated in `unit` ("MiB", "GB", "B") is best read in.
[[nodiscard]] SizeUnits UnitsOf(std::string_view unit);

// "850 B", "9.87 MB", "19.5 MB", "20 MB", "650 MiB": three significant figures,
// rounded to the nearest (ties to even), trailing zeros dropped.
[[nodiscard]] std::string SizeText(const budget::Rational& bytes, SizeUnits units);

// "20,000,000 B".
[[nodiscard]] std::string GroupedBytes(budget::Int128 bytes);

// `part` as a share of `whole` in whole percent ("98 %"), rounded to the
// nearest; a share that is not all or nothing is never shown as 100 % or 0 %
// ("99.9 %", "0.1 %", "under 0.1 %"). Precondition: whole > 0.
[[nodiscard]] std::string PercentText(const budget::Rational& part, const budget::Rational& whole);

// "1:05", "1:02:03": a time to wait, in whole seconds, rounded to the nearest.
[[nodiscard]] std::string ClockText(double seconds);

} // namespace quillmere::fitwindow
