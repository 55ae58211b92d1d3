#include "extendedfloat.h"

#include "uint128.h"

#include <bit>
#include <limits>

namespace quillmere {
namespace {

constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// The one place that rounds. value = (significand + (sticky ? a bit less than
// one unit : 0)) * 2^exponent; `significand` must not be 0. The result keeps
// the top 64 bits, ties to even.
ExtendedFloat RoundPack(bool negative, int exponent, UInt128 significand, bool sticky) {
    const int shift = CountLeadingZeros(significand);
    significand = ShiftLeft(significand, shift);
    exponent -= shift;
    // The round bit is bit 63 of `low`; anything the caller dropped lies below
    // every bit of `low`, so jamming it into bit 0 keeps ties apart from
    // "just above half".
    const std::uint64_t roundBits = significand.low | (sticky ? 1u : 0u);
    std::uint64_t result = significand.high;
    int resultExponent = exponent + 64;
    if (roundBits > kHalf || (roundBits == kHalf && (result & 1u) != 0)) {
        ++result;
        if (result == 0) { // carried out of the top: 1.111...1 rounded up to 10.000...0
            result = kHalf;
            ++resultExponent;
        }
    }
    return {negative, resultExponent, result};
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
    return Normalised(negative, biasedExponent - 1075, fraction | (std::uint64_t{1} << 52));
}

ExtendedFloat ExtendedQuotient(std::int32_t numerator, std::int32_t denominator) {
    const bool negative = (numerator < 0) != (denominator < 0);
    const std::uint64_t a = Magnitude(numerator);
    const std::uint64_t b = Magnitude(denominator);
    if (a == 0) {
        return {negative, 0, 0};
    }
    // Normalise a to [2^31, 2^32) and b to [2^30, 2^31), so that a / b > 1 and
    // two native 64-by-64 divisions yield at least 66 quotient bits: 64 for the
    // significand, a round bit and one more, with the remainder as sticky bit.
    // b = 2^31 (from -2^31) is the one magnitude that must move right.
    const int shiftA = std::countl_zero(a) - 32;
    const int shiftB = std::countl_zero(b) - 33;
    const std::uint64_t aNorm = a << shiftA;
    const std::uint64_t bNorm = shiftB >= 0 ? b << shiftB : b >> 1;

    const std::uint64_t dividend1 = aNorm << 32;
    const std::uint64_t quotient1 = dividend1 / bNorm; // below 2^34
    const std::uint64_t remainder1 = dividend1 % bNorm;
    const std::uint64_t dividend2 = remainder1 << 33; // remainder1 < 2^31
    const std::uint64_t quotient2 = dividend2 / bNorm; // below 2^33
    const std::uint64_t remainder2 = dividend2 % bNorm;

    // aNorm / bNorm = (quotient1 * 2^33 + quotient2 + remainder2 / bNorm) * 2^-65
    const UInt128 quotient{quotient1 >> 31, (quotient1 << 33) | quotient2};
    return RoundPack(negative, shiftB - shiftA - 65, quotient, remainder2 != 0);
}

ExtendedFloat ExtendedProduct(const ExtendedFloat& a, const ExtendedFloat& b) {
    const bool negative = a.negative != b.negative;
    if (a.IsZero() || b.IsZero()) {
        return {negative, 0, 0};
    }
    return RoundPack(negative, a.exponent + b.exponent, Multiply64x64(a.significand, b.significand),
                     false);
}

std::int64_t RoundToInt64(const ExtendedFloat& value) {
    if (value.IsZero() || value.exponent < -64) {
        return 0; // below one half
    }
    std::uint64_t magnitude = 0;
    if (value.exponent == -64) { // in [1/2, 1): only a tie goes to 0
        magnitude = value.significand > kHalf ? 1 : 0;
    } else if (value.exponent < 0) {
        const int shift = -value.exponent;
        magnitude = value.significand >> shift;
        const std::uint64_t roundBits = value.significand << (64 - shift);
        if (roundBits > kHalf || (roundBits == kHalf && (magnitude & 1u) != 0)) {
            ++magnitude;
        }
    } else {
        magnitude = kHalf; // outside the precondition: saturate
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMax) {
        return value.negative ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    return value.negative ? -signedMagnitude : signedMagnitude;
}

} // namespace quillmere
