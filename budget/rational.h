#pragma once

// Exact fractions for the target-size arithmetic: every quantity of a budget
// (bytes, bits, seconds, frames) is held as a reduced fraction of 128-bit
// integers, so no rounding happens until an answer is rounded on purpose.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillmere::budget {

__extension__ typedef __int128 Int128;

// Thrown when a result leaves the 128-bit range; the inputs are bounded so
// that ordinary requests never come near it.
class ArithmeticRangeError : public std::range_error {
public:
    ArithmeticRangeError() : std::range_error("the numbers are too large to compute exactly") {}
};

class Rational {
public:
    constexpr Rational() = default;
    // Whole numbers convert implicitly: Rational(3) is 3/1.
    Rational(Int128 whole) : numerator_(whole) {} // NOLINT(google-explicit-constructor)
    // den must not be 0; the sign moves to the numerator and the fraction is reduced.
    Rational(Int128 num, Int128 den);

    [[nodiscard]] Int128 Numerator() const { return numerator_; }
    [[nodiscard]] Int128 Denominator() const { return denominator_; }
    [[nodiscard]] bool IsWhole() const { return denominator_ == 1; }

    [[nodiscard]] Int128 Floor() const;
    [[nodiscard]] Int128 Ceil() const;

    friend Rational operator+(const Rational& a, const Rational& b);
    friend Rational operator-(const Rational& a, const Rational& b);
    friend Rational operator*(const Rational& a, const Rational& b);
    // b must not be 0.
    friend Rational operator/(const Rational& a, const Rational& b);
    friend Rational operator-(const Rational& a) { return Rational(0) - a; }
    Rational& operator+=(const Rational& b) { return *this = *this + b; }
    Rational& operator-=(const Rational& b) { return *this = *this - b; }

    friend bool operator==(const Rational&, const Rational&) = default;
    friend std::strong_ordering operator<=>(const Rational& a, const Rational& b);

private:
    Int128 numerator_ = 0;
    Int128 denominator_ = 1;
};

// Checked 128-bit steps; each throws ArithmeticRangeError on overflow.
[[nodiscard]] Int128 CheckedAdd(Int128 a, Int128 b);
[[nodiscard]] Int128 CheckedMultiply(Int128 a, Int128 b);

// Narrowing for output: the value if it fits 64 bits, else ArithmeticRangeError.
[[nodiscard]] std::int64_t ToInt64(Int128 value);

// Decimal digits of an integer, with a leading "-" when negative.
[[nodiscard]] std::string ToDecimalString(Int128 value);

// The same in groups of three, for people to read: "20,000,000".
[[nodiscard]] std::string ToGroupedString(Int128 value);

// value rounded down to `decimals` places, as a decimal text ("10.48").
[[nodiscard]] std::string ToFixedString(const Rational& value, int decimals);

// A decimal text without the zeros that end its fraction, nor a point left
// bare: "10.50" reads "10.5" and "3.000" reads "3"; text without a point is
// kept as it is ("100").
[[nodiscard]] std::string WithoutTrailingZeros(std::string text);

// value rounded to the nearest of `decimals` places, ties to even ("9.96" for
// 9.956), as a decimal text.
[[nodiscard]] std::string ToRoundedString(const Rational& value, int decimals);

// value rounded to the nearest whole number, ties to even.
[[nodiscard]] Int128 RoundToNearest(const Rational& value);

} // namespace quillmere::budget
