#pragma once

// Where long double is the x87 double-extended format, the hardware is an
// independent reference for the soft arithmetic: same precision, same
// rounding (the default mode, to nearest with ties to even; llrint rounds in that mode).

#include "bitratemodel.h"
#include "extendedfloat.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quillmere::testing {

inline constexpr bool kHaveX87 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::radix == 2;

// Reads the x87 bit layout: 64-bit significand (explicit top bit), then
// 15 exponent bits with bias 16383 and the sign. Little-endian hosts only.
inline ExtendedFloat FromX87(long double value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes, 8);
    const unsigned signAndExponent = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
    const bool negative = (signAndExponent & 0x8000u) != 0;
    if (significand == 0) {
        return {negative, 0, 0};
    }
    return {negative, static_cast<int>(signAndExponent & 0x7FFFu) - 16383 - 63, significand};
}

inline long double X87Quotient(std::int32_t size, std::int32_t length) {
    return static_cast<long double>(size) / static_cast<long double>(length);
}

inline long double X87Product(long double q, double factor) {
    return q * static_cast<long double>(factor);
}

inline std::int64_t X87Round(long double p) {
    return static_cast<std::int64_t>(std::llrint(p));
}

// The whole computation on the hardware, audio and range rule included.
inline VideoBitrateResult X87VideoBitrate(std::int32_t length, std::int32_t size, double factor,
                                          bool useAudio, bool divx4, bool svcd,
                                          std::int32_t audioRate, std::int32_t correction) {
    if (length == 0 || size == 0) {
        return NotPossible;
    }
    std::int64_t r = X87Round(X87Product(X87Quotient(size, length), factor));
    if (useAudio) {
        r = r - audioRate + (divx4 ? 0 : correction);
    }
    r -= svcd ? 15 : 0;
    if (r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max()) {
        return NotPossible;
    }
    return VideoBitrateResult::Rate(static_cast<std::int32_t>(r));
}

} // namespace quillmere::testing
