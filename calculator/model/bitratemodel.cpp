#include "bitratemodel.h"

#include "extendedfloat.h"

#include <limits>

namespace quillmere {

VideoBitrateResult ComputeVideoBitrate(std::int32_t lengthMinutes, std::int32_t sizeMb,
                                       double rateFactor, bool useAudio, bool divx4Selected,
                                       bool svcdSelected, std::int32_t audioRate,
                                       std::int32_t audioCorrection) {
    if (lengthMinutes == 0 || sizeMb == 0) {
        return NotPossible;
    }
    const ExtendedFloat perMinute = ExtendedQuotient(sizeMb, lengthMinutes);
    const ExtendedFloat rate = ExtendedProduct(perMinute, ExtendedFromDouble(rateFactor));
    // |rate| < 2^31 * 139.82 < 2^39, so the rounded value and the sums below
    // stay far inside 64 bits; only the final value has to fit 32.
    std::int64_t kbps = RoundToInt64(rate);
    if (useAudio) {
        kbps -= audioRate;
        if (!divx4Selected) {
            kbps += audioCorrection;
        }
    }
    if (svcdSelected) {
        kbps -= 15;
    }
    if (kbps < std::numeric_limits<std::int32_t>::min() ||
        kbps > std::numeric_limits<std::int32_t>::max()) {
        return NotPossible; // a wrapped rate would look like a real answer
    }
    return VideoBitrateResult::Rate(static_cast<std::int32_t>(kbps));
}

std::string FormatVideoBitrate(VideoBitrateResult result) {
    if (!result.possible) {
        return "not possible";
    }
    return std::to_string(result.kbps) + " kbps";
}

std::optional<std::int64_t> ComputeTargetSizeMb(int cdSizeIndex, std::int32_t cdCount) {
    const std::optional<std::int32_t> cdSize = CdSizeAt(cdSizeIndex);
    if (!cdSize) {
        return std::nullopt;
    }
    return std::int64_t{*cdSize} * cdCount;
}

} // namespace quillmere
