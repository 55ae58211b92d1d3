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

struct Division64 {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    friend bool operator==(const Division64&, const Division64&) = default;
};

// (dividend.high * 2^64 + dividend.low) / divisor in portable 64-bit
// arithmetic: Knuth's algorithm D on 32-bit digits. dividend.high must be
// below divisor, so the quotient fits 64 bits.
[[nodiscard]] constexpr Division64 Divide128By64Portable(UInt128 dividend, std::uint64_t divisor) {
    constexpr std::uint64_t kDigit = std::uint64_t{1} << 32;
    // Normalise so the divisor's top bit is set; the quotient is unchanged.
    const int shift = std::countl_zero(divisor);
    divisor <<= shift;
    const std::uint64_t divisorHigh = divisor >> 32;
    const std::uint64_t divisorLow = divisor & 0xFFFFFFFFu;
    const std::uint64_t top =
        (dividend.high << shift) | (shift == 0 ? 0 : dividend.low >> (64 - shift));
    const std::uint64_t bottom = dividend.low << shift;
    const std::uint64_t bottomHigh = bottom >> 32;
    const std::uint64_t bottomLow = bottom & 0xFFFFFFFFu;

    // One 32-bit quotient digit of (remainder * 2^32 + next) / divisor, from
    // an estimate on the top digits that is at most two too large.
    auto digit = [&](std::uint64_t partial, std::uint64_t next) {
        std::uint64_t estimate = partial / divisorHigh;
        std::uint64_t rest = partial - estimate * divisorHigh;
        while (estimate >= kDigit || estimate * divisorLow > ((rest << 32) | next)) {
            --estimate;
            rest += divisorHigh;
            if (rest >= kDigit) {
                break;
            }
        }
        return estimate;
    };
    const std::uint64_t quotientHigh = digit(top, bottomHigh);
    const std::uint64_t middle = ((top << 32) | bottomHigh) - quotientHigh * divisor;
    const std::uint64_t quotientLow = digit(middle, bottomLow);
    const std::uint64_t remainder = ((middle << 32) | bottomLow) - quotientLow * divisor;
    return {(quotientHigh << 32) | quotientLow, remainder >> shift};
}

// The same with the processor's 128-by-64 division where there is one.
[[nodiscard]] inline Division64 Divide128By64(UInt128 dividend, std::uint64_t divisor) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : [divisor] "r"(divisor), "a"(dividend.low), "d"(dividend.high)
            : "cc");
    return {quotient, remainder};
#else
    return Divide128By64Portable(dividend, divisor);
#endif
}

} // namespace quillmere
