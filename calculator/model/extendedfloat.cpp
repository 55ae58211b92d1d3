#include "extendedfloat.h"

#include "uint128.h"

#include <bit>
#include <limits>

namespace quillmere {
namespace {

constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// The one rounding rule, to nearest with ties to even: `kept` holds the bits
// that stay and `extra` what lies below them as a 64-bit fraction of the last
// kept bit (top bit worth one half; any lower bit set means "more than
// nothing"). Branch-free, since the outcome depends on the data and
// mispredicts would cost more than the arithmetic.
constexpr std::uint64_t RoundIncrement(std::uint64_t kept, std::uint64_t extra) {
    return static_cast<std::uint64_t>(extra > kHalf) |
           (static_cast<std::uint64_t>(extra == kHalf) & kept & 1u);
}

// remainder / divisor (remainder < divisor) as an extra word that compares
// with one half exactly as the fraction does: one half, its top bit alone;
// above or below, a jammed low bit beside or without it. (A quotient of
// 32-bit integers never lands on a half at 64 bits; the rule stays whole.)
constexpr std::uint64_t ExtraFromRemainder(std::uint64_t remainder, std::uint64_t divisor) {
    const std::uint64_t rest = divisor - remainder; // remainder > rest: above one half
    return (remainder >= rest ? kHalf : 0) |
           static_cast<std::uint64_t>(remainder != rest && remainder != 0);
}

// Rounds `kept` by `extra` and packs kept * 2^exponent; a carry out of the top
// (1.11...1 rounded up) becomes 10.00...0.
ExtendedFloat RoundPack(bool negative, int exponent, std::uint64_t kept, std::uint64_t extra) {
    std::uint64_t significand = kept + RoundIncrement(kept, extra);
    if (significand == 0) {
        significand = kHalf;
        ++exponent;
    }
    return {negative, exponent, significand};
}

ExtendedFloat Normalised(bool negative, int exponent, std::uint64_t magnitude) {
    if (magnitude == 0) {
        return {negative, 0, 0};
    }
    const int shift = std::countl_zero(magnitude);
    return {negative, exponent - shift, magnitude << shift};
}

std::uint64_t Magnitude(std::int32_t value) {
    // Widen first: -2^31 has no 32-bit negation.
    const std::int64_t wide = value;
    return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
}

} // namespace

ExtendedFloat ExtendedFromInt32(std::int32_t value) {
    return Normalised(value < 0, 0, Magnitude(value));
}

ExtendedFloat ExtendedFromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FFu);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biasedExponent == 0) { // zero or subnormal: fraction * 2^-1074
        return Normalised(negative, -1074, fraction);
    }
    // A normal double has 53 significant bits: its top bit moves from 52 to 63.
    return {negative, biasedExponent - 1075 - 11, (fraction | (std::uint64_t{1} << 52)) << 11};
}

ExtendedFloat ExtendedQuotient(std::int32_t numerator, std::int32_t denominator) {
    const bool negative = (numerator < 0) != (denominator < 0);
    const std::uint64_t a = Magnitude(numerator);
    const std::uint64_t b = Magnitude(denominator);
    if (a == 0) {
        return {negative, 0, 0};
    }
    // With both top bits at bit 63 and a below b, the quotient of a * 2^64 by
    // b has exactly 64 bits, the top one set, and the remainder decides the
    // rounding. a has at most 32 significant bits, so halving it is exact.
    const int shiftA = std::countl_zero(a);
    const int shiftB = std::countl_zero(b);
    std::uint64_t aNorm = a << shiftA;
    const std::uint64_t bNorm = b << shiftB;
    const int halved = aNorm >= bNorm ? 1 : 0;
    aNorm >>= halved;
    const Division64 division = Divide128By64({aNorm, 0}, bNorm);

    // a / b = (quotient + remainder / bNorm) * 2^(shiftB - shiftA + halved - 64)
    return RoundPack(negative, shiftB - shiftA + halved - 64, division.quotient,
                     ExtraFromRemainder(division.remainder, bNorm));
}

ExtendedFloat ExtendedProduct(const ExtendedFloat& a, const ExtendedFloat& b) {
    const bool negative = a.negative != b.negative;
    if (a.IsZero() || b.IsZero()) {
        return {negative, 0, 0};
    }
    // Both top bits are set, so the product's top bit is bit 127 or 126: a
    // shift of at most one normalises it, without counting zeros.
    UInt128 product = Multiply64x64(a.significand, b.significand);
    const auto shift = static_cast<int>(1u - (product.high >> 63));
    product.high =
        (product.high << shift) | ((product.low >> 63) & static_cast<std::uint64_t>(shift));
    product.low <<= shift;
    // value = (high * 2^64 + low) * 2^(exponents - shift): keep high, round by low.
    return RoundPack(negative, a.exponent + b.exponent - shift + 64, product.high, product.low);
}

std::int64_t RoundToInt64(const ExtendedFloat& value) {
    // The integer part is kept, the fraction is the extra word.
    std::uint64_t magnitude = 0;
    std::uint64_t extra = 0;
    if (value.exponent >= 0) {
        magnitude = value.IsZero() ? 0 : kHalf; // outside the precondition: saturate
    } else if (value.exponent > -64) {
        const int shift = -value.exponent;
        magnitude = value.significand >> shift;
        extra = value.significand << (64 - shift);
    } else if (value.exponent == -64) {
        extra = value.significand;
    } // below: less than one half, which rounds to 0 whatever the extra bits
    magnitude += RoundIncrement(magnitude, extra);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMax) {
        return value.negative ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    return value.negative ? -signedMagnitude : signedMagnitude;
}

} // namespace quillmere
