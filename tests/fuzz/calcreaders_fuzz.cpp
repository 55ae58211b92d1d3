// Any bytes into quillmere-calc's readers: none may crash or throw, and what
// they accept must lie in the ranges they promise.

#include "quantityparsing.h"
#include "targetpresets.h"
#include "windowquestion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::budget;
    using namespace quillmere::cli;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParseResult<Int128> bytes = ParseByteSize(text);
    if (bytes.value ? (*bytes.value < 0 || *bytes.value > (Int128{1} << 62))
                    : bytes.error.empty()) {
        std::abort();
    }
    const ParseResult<Int128> rate = ParseBitRate(text);
    if (rate.value ? *rate.value < 0 : rate.error.empty()) {
        std::abort();
    }
    const ParseResult<Duration> duration = ParseDuration(text);
    if (duration.value && duration.value->seconds <= Rational(0)) {
        std::abort();
    }
    const ParseResult<Rational> fps = ParseFrameRate(text);
    if (fps.value && *fps.value <= Rational(0)) {
        std::abort();
    }
    const ParseResult<Rational> percent = ParsePercent(text);
    if (percent.value && (*percent.value < Rational(0) || *percent.value >= Rational(100))) {
        std::abort();
    }
    if (const std::optional<CdPreset> cd = ReadCdPreset(text)) {
        (void)SizeOfCdPreset(*cd);
    }
    const TargetPresetList presets = ParseTargetPresets(text);
    if (!presets.error.empty() && !presets.presets.empty()) {
        std::abort();
    }
    for (const TargetPreset& preset : presets.presets) {
        if (preset.bytes < 1 || preset.name.empty() || preset.checked.size() != 10) {
            std::abort();
        }
    }
    return 0;
}
