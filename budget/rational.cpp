/*
 * Implements the exact fraction type. The constructor reduces every fraction and keeps its
 * denominator positive, and the operators build their results through it, so every value stays
 * reduced. Each 128-bit step goes through CheckedAdd or CheckedMultiply, which turn overflow into
 * ArithmeticRangeError instead of a wrapped value. The rounding helpers, Floor and RoundToNearest,
 * feed the decimal writers, which print a scaled whole number and place the point by counting
 * digits.
 */
#include "rational.h"

#include <compare>
#include <limits>

namespace quillmere::budget {
namespace {

Int128 Magnitude(Int128 value) {
    if (value < 0) {
        // The most negative 128-bit value has no positive counterpart, so negating it would
        // overflow.
        if (value == std::numeric_limits<Int128>::min()) {
            throw ArithmeticRangeError();
        }
        return -value;
    }
    return value;
}

// Euclid's algorithm on magnitudes. The result is never negative: it is |a| when b is 0, and 0
// only when both are 0.
Int128 GreatestCommonDivisor(Int128 a, Int128 b) {
    a = Magnitude(a);
    b = Magnitude(b);
    while (b != 0) {
        const Int128 rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

} // namespace

Int128 CheckedAdd(Int128 a, Int128 b) {
    Int128 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw ArithmeticRangeError();
    }
    return sum;
}

Int128 CheckedMultiply(Int128 a, Int128 b) {
    Int128 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw ArithmeticRangeError();
    }
    return product;
}

std::int64_t ToInt64(Int128 value) {
    if (value < std::numeric_limits<std::int64_t>::min() ||
        value > std::numeric_limits<std::int64_t>::max()) {
        throw ArithmeticRangeError();
    }
    return static_cast<std::int64_t>(value);
}

Rational::Rational(Int128 num, Int128 den) {
    if (den == 0) {
        throw std::domain_error("division by zero");
    }
    // The sign flip goes through CheckedMultiply because negating the most negative value
    // overflows.
    if (den < 0) {
        num = CheckedMultiply(num, -1);
        den = CheckedMultiply(den, -1);
    }
    // den is non-zero here, so the divisor is at least 1. With num 0 the divisor equals den and
    // the result is 0/1. For example, 6/-4 becomes -6/4 and then -3/2.
    const Int128 divisor = GreatestCommonDivisor(num, den);
    numerator_ = num / divisor;
    denominator_ = den / divisor;
}

Int128 Rational::Floor() const {
    Int128 quotient = numerator_ / denominator_;
    // Only a negative, inexact quotient moves down: -7/2 gives -3 and becomes -4, while 7/2 stays
    // 3.
    if (numerator_ % denominator_ != 0 && numerator_ < 0) {
        --quotient; // division truncates towards zero
    }
    return quotient;
}

Int128 Rational::Ceil() const {
    Int128 quotient = numerator_ / denominator_;
    // Mirror of Floor: only a positive, inexact quotient moves up, so 7/2 gives 4 and -7/2 stays
    // -3.
    if (numerator_ % denominator_ != 0 && numerator_ > 0) {
        ++quotient;
    }
    return quotient;
}

Rational operator+(const Rational& a, const Rational& b) {
    // Over the least common denominator, which keeps the products small.
    const Int128 divisor = GreatestCommonDivisor(a.denominator_, b.denominator_);
    // For 1/6 + 1/4 the divisor is 2, aScale is 2 and bScale is 3, giving (2 + 3)/12 = 5/12. The
    // constructor reduces whatever remains.
    const Int128 aScale = b.denominator_ / divisor;
    const Int128 bScale = a.denominator_ / divisor;
    return {
        CheckedAdd(CheckedMultiply(a.numerator_, aScale), CheckedMultiply(b.numerator_, bScale)),
        CheckedMultiply(a.denominator_, aScale)};
}

Rational operator-(const Rational& a, const Rational& b) {
    return a + Rational(CheckedMultiply(b.numerator_, -1), b.denominator_);
}

Rational operator*(const Rational& a, const Rational& b) {
    // Cross-reduce first so that the products stay as small as the result.
    const Int128 first = GreatestCommonDivisor(a.numerator_, b.denominator_);
    const Int128 second = GreatestCommonDivisor(b.numerator_, a.denominator_);
    const Int128 firstDivisor = first == 0 ? 1 : first;
    const Int128 secondDivisor = second == 0 ? 1 : second;
    return {CheckedMultiply(a.numerator_ / firstDivisor, b.numerator_ / secondDivisor),
            CheckedMultiply(a.denominator_ / secondDivisor, b.denominator_ / firstDivisor)};
}

Rational operator/(const Rational& a, const Rational& b) {
    if (b.numerator_ == 0) {
        throw std::domain_error("division by zero");
    }
    return a * Rational(b.denominator_, b.numerator_);
}

std::strong_ordering operator<=>(const Rational& a, const Rational& b) {
    // Denominators are kept positive, so the sign of the difference's numerator orders the two
    // values. The subtraction can throw ArithmeticRangeError for values far apart.
    const Rational difference = a - b;
    return difference.numerator_ <=> Int128{0};
}

std::string ToDecimalString(Int128 value) {
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    std::string digits; // least significant first, reversed below
    while (value != 0) {
        // For a negative value, % yields a negative digit. Each digit is negated on its own,
        // rather than the whole value, so the most negative value does not overflow.
        const Int128 digit = value % 10;
        digits.push_back(static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    }
    if (negative) {
        digits.push_back('-');
    }
    return {digits.rbegin(), digits.rend()};
}

std::string ToGroupedString(Int128 value) {
    const std::string digits = ToDecimalString(value);
    const std::size_t first = value < 0 ? 1 : 0;
    std::string grouped = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from it to the end.
        // "-1234567" gets commas before its 2 and its 5: "-1,234,567".
        if (i > first && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

namespace {

Int128 PowerOfTen(int decimals) {
    Int128 scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale = CheckedMultiply(scale, 10);
    }
    return scale;
}

// `scaled` / 10^decimals as a decimal text.
std::string ScaledDecimalText(Int128 scaled, int decimals) {
    const bool negative = scaled < 0;
    const std::string digits = ToDecimalString(negative ? -scaled : scaled);
    const auto places = static_cast<std::size_t>(decimals);
    // Leading zeros so that at least one digit stands before the point.
    const std::string padded =
        digits.size() <= places ? std::string(places + 1 - digits.size(), '0') + digits : digits;
    // Scaled 5 with 2 decimals is padded to "005" and written "0.05"; 1048 with 2 decimals gives
    // "10.48".
    std::string text = negative ? "-" : "";
    text.append(padded, 0, padded.size() - places);
    if (places > 0) {
        text.append(".").append(padded, padded.size() - places, places);
    }
    return text;
}

} // namespace

Int128 RoundToNearest(const Rational& value) {
    const Int128 floor = value.Floor();
    const Rational rest = value - Rational(floor);
    const Rational half(1, 2);
    // Ties go to the even neighbour: 2.5 rounds to 2 and 3.5 to 4. For -2.5, floor is -3 and the
    // rest is 1/2; -3 % 2 is -1, so it rounds to -2.
    if (rest > half || (rest == half && floor % 2 != 0)) {
        return floor + 1;
    }
    return floor;
}

std::string ToFixedString(const Rational& value, int decimals) {
    // Flooring the scaled value truncates towards minus infinity: 10.489 at 2 places is 1048.9,
    // floored to 1048, written "10.48".
    return ScaledDecimalText((value * Rational(PowerOfTen(decimals))).Floor(), decimals);
}

std::string ToRoundedString(const Rational& value, int decimals) {
    return ScaledDecimalText(RoundToNearest(value * Rational(PowerOfTen(decimals))), decimals);
}

std::string WithoutTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace quillmere::budget
