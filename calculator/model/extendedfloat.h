#pragma once

// Binary floating point with a 64-bit significand (the precision of the x87
// double-extended format), rounded to nearest with ties to even, done in
// integer arithmetic so that every compiler and CPU gives the same bits.
//
// Only the operations the bitrate needs exist. The exponent is kept as a plain
// int and never leaves the range that 32-bit integer inputs and double factors
// can reach, so there is no overflow, underflow or subnormal handling.

#include <cstdint>

namespace quillmere {

struct ExtendedFloat {
    bool negative = false;
    // value = significand * 2^exponent; significand has bit 63 set, or is 0 for zero.
    int exponent = 0;
    std::uint64_t significand = 0;

    [[nodiscard]] bool IsZero() const { return significand == 0; }
    friend bool operator==(const ExtendedFloat&, const ExtendedFloat&) = default;
};

// Exact: every 32-bit integer fits a 64-bit significand.
[[nodiscard]] ExtendedFloat ExtendedFromInt32(std::int32_t value);

// Exact widening. `value` must be finite; subnormals are normalised.
[[nodiscard]] ExtendedFloat ExtendedFromDouble(double value);

// numerator / denominator, rounded once. `denominator` must not be 0.
[[nodiscard]] ExtendedFloat ExtendedQuotient(std::int32_t numerator, std::int32_t denominator);

// a * b, rounded once.
[[nodiscard]] ExtendedFloat ExtendedProduct(const ExtendedFloat& a, const ExtendedFloat& b);

// Nearest integer, an exact half to the even neighbour. |value| must be below 2^63.
[[nodiscard]] std::int64_t RoundToInt64(const ExtendedFloat& value);

} // namespace quillmere
