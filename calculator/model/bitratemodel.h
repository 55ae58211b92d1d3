#pragma once

// The calculator's arithmetic and its constant tables: which average video
// bitrate fills a given size over a given length. No window system here.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

enum class TargetFormat : std::uint8_t { DivX3, DivX4, Vcd, Svcd, Xvcd };

// kbit/s per (MB per minute), as exact doubles. 136.5333 is one MB per minute
// in kbit/s with 1 kbit = 1024 bit; 139.8101 the same with 1 kbit = 1000 bit;
// 135.5333 is exactly one less than the first. Taken from their bit patterns
// so that no compiler's decimal conversion can move them.
inline constexpr double kDivX3RateFactor = std::bit_cast<double>(0x40611110CB295E9EULL);
inline constexpr double kDivX4RateFactor = std::bit_cast<double>(0x406179EC56D5CFABULL);
inline constexpr double kMpegRateFactor = std::bit_cast<double>(0x4060F110CB295E9EULL);

inline constexpr std::string_view kVcdWarning = "(Fixed at 1150 Kbps!)";
inline constexpr std::string_view kSvcdWarning = "(Cannot exceed 2600 Kbps!)";

// What each format brings, one row per format in TargetFormat's order.
struct TargetFormatRow {
    TargetFormat format;
    double rateFactor;
    std::string_view warning; // the note shown once the format is chosen; mostly empty
};

inline constexpr std::array<TargetFormatRow, 5> TargetFormatTable{{
    {TargetFormat::DivX3, kDivX3RateFactor, {}},
    {TargetFormat::DivX4, kDivX4RateFactor, {}},
    {TargetFormat::Vcd, kMpegRateFactor, kVcdWarning},
    {TargetFormat::Svcd, kMpegRateFactor, kSvcdWarning},
    {TargetFormat::Xvcd, kMpegRateFactor, {}},
}};

[[nodiscard]] constexpr const TargetFormatRow& TargetFormatRowOf(TargetFormat format) {
    return TargetFormatTable[static_cast<std::size_t>(format)];
}

[[nodiscard]] constexpr double RateFactorOf(TargetFormat format) {
    return TargetFormatRowOf(format).rateFactor;
}

[[nodiscard]] constexpr std::string_view WarningTextOf(TargetFormat format) {
    return TargetFormatRowOf(format).warning;
}

// The table is indexed by the enumeration: its order is checked once, here.
static_assert([] {
    for (std::size_t i = 0; i < TargetFormatTable.size(); ++i) {
        if (static_cast<std::size_t>(TargetFormatTable[i].format) != i) {
            return false;
        }
    }
    return true;
}());

struct AudioRateEntry {
    std::int32_t AudioRate;       // kbit/s
    std::int32_t AudioCorrection; // kbit/s, added back for every format but DivX 4
    friend bool operator==(const AudioRateEntry&, const AudioRateEntry&) = default;
};

// In the order of the window's audio bitrate list.
inline constexpr std::array<AudioRateEntry, 10> AudioRateTable{{
    {56, 1},
    {64, 2},
    {96, 2},
    {112, 3},
    {128, 3},
    {160, 4},
    {192, 5},
    {224, 5},
    {256, 6},
    {320, 6},
}};

// Standard CD sizes in MB, in the order of the window's CD size list.
inline constexpr std::array<std::int32_t, 4> CdSizeTable{650, 710, 745, 810};

[[nodiscard]] constexpr std::optional<AudioRateEntry> AudioRateAt(int index) {
    if (index < 0 || index >= static_cast<int>(AudioRateTable.size())) {
        return std::nullopt;
    }
    return AudioRateTable[static_cast<std::size_t>(index)];
}

[[nodiscard]] constexpr std::optional<std::int32_t> CdSizeAt(int index) {
    if (index < 0 || index >= static_cast<int>(CdSizeTable.size())) {
        return std::nullopt;
    }
    return CdSizeTable[static_cast<std::size_t>(index)];
}

// A rate in kbit/s (zero and negative rates included), or NotPossible.
struct VideoBitrateResult {
    bool possible = false;
    std::int32_t kbps = 0;

    [[nodiscard]] static constexpr VideoBitrateResult Rate(std::int32_t value) {
        return {true, value};
    }
    friend bool operator==(const VideoBitrateResult&, const VideoBitrateResult&) = default;
};

inline constexpr VideoBitrateResult NotPossible{};

// size / length * rateFactor, each step rounded to a 64-bit significand and
// then to an integer (ties to even), less the audio track. A length or size of
// 0, and a rate outside the signed 32-bit range, give NotPossible.
[[nodiscard]] VideoBitrateResult ComputeVideoBitrate(std::int32_t lengthMinutes,
                                                     std::int32_t sizeMb, double rateFactor,
                                                     bool useAudio, bool divx4Selected,
                                                     bool svcdSelected, std::int32_t audioRate,
                                                     std::int32_t audioCorrection);

// "1007 kbps", "-77 kbps" or "not possible".
[[nodiscard]] std::string FormatVideoBitrate(VideoBitrateResult result);

// The CD size at `cdSizeIndex` times `cdCount`, exactly (the product of two
// 32-bit values may leave the 32-bit range); nothing for an index outside 0..3.
[[nodiscard]] std::optional<std::int64_t> ComputeTargetSizeMb(int cdSizeIndex,
                                                              std::int32_t cdCount);

} // namespace quillmere
