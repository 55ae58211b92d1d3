#pragma once

// The few 128-bit unsigned operations the extended arithmetic needs, written
// on two 64-bit halves so they exist on every compiler (MSVC has no __int128).

#include <bit>
#include <cstdint>

namespace quillmere {

struct UInt128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(const UInt128&, const UInt128&) = default;
};

// Full product of two 64-bit values, from four 32 x 32 -> 64 partial products.
[[nodiscard]] constexpr UInt128 Multiply64x64Portable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    // The middle sum takes at most 34 bits: no carry is lost.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

#if defined(__SIZEOF_INT128__)
// GCC and Clang: one native multiply. __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 NativeUInt128;
#endif

[[nodiscard]] inline UInt128 Multiply64x64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const NativeUInt128 product = static_cast<NativeUInt128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return Multiply64x64Portable(a, b);
#endif
}

[[nodiscard]] constexpr int CountLeadingZeros(const UInt128& value) {
    return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

// Shift left by `count`, which must be in the range 0 to 127.
[[nodiscard]] constexpr UInt128 ShiftLeft(const UInt128& value, int count) {
    if (count == 0) {
        return value;
    }
    if (count >= 64) {
        return {value.low << (count - 64), 0};
    }
    return {(value.high << count) | (value.low >> (64 - count)), value.low << count};
}

} // namespace quillmere
