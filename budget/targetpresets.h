#pragma once

// Named size limits ("discord", "dvd-5") from a data file a person can read
// and correct: each entry holds the exact byte limit, the unit it is stated
// in, where the figure comes from and when it was last checked.

#include "mediaformats.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::budget {

struct TargetPreset {
    std::string name;
    std::string description;
    std::int64_t bytes = 0;
    std::string unit;    // "MiB", "GB": how the limit is stated
    std::string source;  // where the figure comes from
    std::string checked; // YYYY-MM-DD
    std::string note;    // optional: disagreeing sources, encoding allowances
    // For a disc: the file system one file of `bytes` is written in ("ISO 9660"
    // or "UDF") and the smallest medium of its kind that image fits ("DVD+R").
    // Both or neither; empty for a limit that is no disc.
    std::string filesystem;
    std::string medium;
    // The video codecs the target's players show (its "players" object), with
    // where that comes from and when it was checked. Empty when the file says
    // nothing: then every codec is offered.
    std::vector<VideoCodec> playedCodecs;
    std::string playedSource;
    std::string playedChecked; // YYYY-MM-DD
};

// Whether the target's players show `codec` (any, when its file says nothing).
[[nodiscard]] bool PlayersShow(const TargetPreset& preset, VideoCodec codec);

struct TargetPresetList {
    std::vector<TargetPreset> presets;
    std::string error; // set when the text is no valid list
};

// The file systems a disc entry may name.
inline constexpr std::string_view kIso9660 = "ISO 9660";
inline constexpr std::string_view kUdf = "UDF";

// Reads the JSON text of a presets file: {"targets": [{...}, ...]}. Every field
// is checked; the first fault is reported with the entry it is in.
[[nodiscard]] TargetPresetList ParseTargetPresets(std::string_view text);

// The file that applies: $XDG_CONFIG_HOME/quillmere/targets.json (or
// ~/.config/quillmere/targets.json) when it exists, else the installed one.
[[nodiscard]] std::filesystem::path TargetPresetsPath(const std::filesystem::path& installed);

// Reads and parses `path`; a file that cannot be read is an error too.
[[nodiscard]] TargetPresetList LoadTargetPresets(const std::filesystem::path& path);

[[nodiscard]] const TargetPreset* FindTargetPreset(const TargetPresetList& list,
                                                   std::string_view name);

} // namespace quillmere::budget
