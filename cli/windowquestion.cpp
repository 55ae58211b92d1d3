#include "windowquestion.h"

#include "integerreading.h"

#include <array>

namespace quillmere::cli {

namespace {

constexpr std::array<FormatName, 5> kFormatNames{{
    {"divx3", TargetFormat::DivX3},
    {"divx4", TargetFormat::DivX4},
    {"vcd", TargetFormat::Vcd},
    {"svcd", TargetFormat::Svcd},
    {"xvcd", TargetFormat::Xvcd},
}};

} // namespace

VideoBitrateResult AnswerWindowQuestion(const WindowQuestion& question) {
    const AudioRateEntry audio = question.audio.value_or(AudioRateEntry{0, 0});
    return ComputeVideoBitrate(
        question.lengthMinutes, question.sizeMb, RateFactorOf(question.format),
        question.audio.has_value(), question.format == TargetFormat::DivX4,
        question.format == TargetFormat::Svcd, audio.AudioRate, audio.AudioCorrection);
}

std::optional<std::int32_t> ReadWholeNumber(std::string_view text) {
    return ReadInteger(text);
}

std::span<const FormatName> FormatNames() {
    return kFormatNames;
}

std::optional<TargetFormat> FormatNamed(std::string_view name) {
    for (const FormatName& entry : kFormatNames) {
        if (entry.name == name) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::optional<AudioRateEntry> AudioRateNamed(std::string_view text) {
    const std::optional<std::int32_t> rate = ReadInteger(text);
    for (const AudioRateEntry& entry : AudioRateTable) {
        if (rate == entry.AudioRate) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<CdPreset> ReadCdPreset(std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> size = ReadInteger(text.substr(0, cross));
    const std::optional<std::int32_t> count = ReadInteger(text.substr(cross + 1));
    if (!size || !count) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < CdSizeTable.size(); ++i) {
        if (CdSizeTable[i] == *size) {
            return CdPreset{static_cast<int>(i), *count};
        }
    }
    return std::nullopt;
}

std::int32_t SizeOfCdPreset(const CdPreset& preset) {
    const std::optional<std::int64_t> product =
        ComputeTargetSizeMb(preset.cdSizeIndex, preset.count);
    return IntegerValueOf(std::to_string(product.value_or(0)));
}

} // namespace quillmere::cli
