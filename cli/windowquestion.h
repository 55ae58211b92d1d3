#pragma once

// The window's own question on the command line: length in minutes, size in
// MB (or a CD preset times a count), format and audio track. The answer is
// the text the window's result label would show.

#include "bitratemodel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::cli {

struct WindowQuestion {
    std::int32_t lengthMinutes = 0;
    std::int32_t sizeMb = 0;
    TargetFormat format = TargetFormat::DivX4;
    std::optional<AudioRateEntry> audio; // nothing: "Use audio" unticked
};

// "1007 kbps", "-77 kbps" or "not possible", as the result label shows it.
[[nodiscard]] VideoBitrateResult AnswerWindowQuestion(const WindowQuestion& question);

// A whole number as the window's spin boxes read it: optional leading blanks,
// a signed decimal or a "$"/"0x" hexadecimal 32-bit value. Unlike the window,
// anything else is an error rather than 0.
[[nodiscard]] std::optional<std::int32_t> ReadWholeNumber(std::string_view text);

struct FormatName {
    std::string_view name;
    TargetFormat format;
};

// "divx3", "divx4", "vcd", "svcd", "xvcd".
[[nodiscard]] std::span<const FormatName> FormatNames();
[[nodiscard]] std::optional<TargetFormat> FormatNamed(std::string_view name);

// "96": one of the ten rates of the window's audio list, with its correction.
[[nodiscard]] std::optional<AudioRateEntry> AudioRateNamed(std::string_view text);

struct CdPreset {
    int cdSizeIndex = 0;
    std::int32_t count = 0;
};

// "710x2": a size of the window's CD list and a count.
[[nodiscard]] std::optional<CdPreset> ReadCdPreset(std::string_view text);

// The size the window's size box then holds: the product's decimal text, read
// back as the size box reads it (a product beyond 32 bits reads as 0).
[[nodiscard]] std::int32_t SizeOfCdPreset(const CdPreset& preset);

} // namespace quillmere::cli
