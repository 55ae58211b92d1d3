/*
 * Loads the table of named target sizes from JSON. LoadTargetPresets reads the file chosen by
 * TargetPresetsPath, and ParseTargetPresets walks its "targets" list. ParseEntry checks each
 * entry's fields through TextField and ParsePlayers. The first bad entry empties the list and
 * leaves one message naming the entry and the field, so callers get either every preset or an
 * error. FindTargetPreset serves both the duplicate-name check and later lookups.
 */
#include "targetpresets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quillmere::budget {
namespace {

// 1 MiB, the size quoted in LoadTargetPresets' message.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// 2^62, the bound quoted in the "bytes" message.
constexpr std::int64_t kMaxBytes = std::int64_t{1} << 62;
// Must match the unit names spelled out in ParseEntry's message.
constexpr std::array<std::string_view, 7> kUnits{"B", "kB", "MB", "GB", "KiB", "MiB", "GiB"};

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return true;
}

bool IsValidDate(std::string_view date) {
    // Only the fixed layout YYYY-MM-DD, with dashes at positions 4 and 7, is read; every other
    // character must be a digit.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = date[starts[i] + k];
            if (c < '0' || c > '9') {
                return false;
            }
            fields[i] = fields[i] * 10 + (c - '0');
        }
    }
    const int year = fields[0];
    const int month = fields[1];
    const int day = fields[2];
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    // February holds 29 here, and the return refuses the 29th outside leap years. A year divisible
    // by 100 is leap only when it is also divisible by 400.
    constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] && !(month == 2 && day == 29 && !leap);
}

// A text field of an entry, or an error naming it.
std::optional<std::string> TextField(const nlohmann::json& entry, const char* key, bool required,
                                     std::string& error, const std::string& where) {
    const auto found = entry.find(key);
    // A missing optional field yields an empty text so callers can store it as is. Nothing is
    // returned only after an error has been written.
    if (found == entry.end()) {
        if (required) {
            error = where + ": \"" + key + "\" is missing";
            return std::nullopt;
        }
        return std::string();
    }
    if (!found->is_string()) {
        error = where + ": \"" + key + "\" must be a text";
        return std::nullopt;
    }
    std::string value = found->get<std::string>();
    if (required && value.empty()) {
        error = where + ": \"" + key + "\" is empty";
        return std::nullopt;
    }
    return value;
}

// {"codecs": ["h264", ...], "source": "...", "checked": "YYYY-MM-DD"}: the
// video codecs a target's players show, each named as --codec names it.
std::string ParsePlayers(const nlohmann::json& players, const std::string& entryWhere,
                         TargetPreset& preset) {
    const std::string where = entryWhere + ": \"players\"";
    if (!players.is_object()) {
        return where + " must be an object";
    }
    const auto codecs = players.find("codecs");
    // The list must not be empty. A preset without "players" at all accepts every codec (see
    // PlayersShow).
    if (codecs == players.end() || !codecs->is_array() || codecs->empty()) {
        return where + " needs \"codecs\", a list of one or more codecs";
    }
    for (const nlohmann::json& name : *codecs) {
        const std::optional<VideoCodec> codec =
            name.is_string() ? VideoCodecNamed(name.get<std::string>()) : std::nullopt;
        if (!codec) {
            std::string known;
            for (const VideoCodecFacts& facts : VideoCodecs()) {
                known += (known.empty() ? "" : ", ") + std::string(facts.name);
            }
            return where + ": " + name.dump() + " is none of " + known;
        }
        if (std::find(preset.playedCodecs.begin(), preset.playedCodecs.end(), *codec) !=
            preset.playedCodecs.end()) {
            return where + ": " + name.dump() + " is named twice";
        }
        preset.playedCodecs.push_back(*codec);
    }
    std::string error;
    std::optional<std::string> source = TextField(players, "source", true, error, where);
    if (!source) {
        return error;
    }
    std::optional<std::string> checked = TextField(players, "checked", true, error, where);
    if (!checked) {
        return error;
    }
    if (!IsValidDate(*checked)) {
        return where + ": \"checked\" must be a date written YYYY-MM-DD";
    }
    preset.playedSource = std::move(*source);
    preset.playedChecked = std::move(*checked);
    return {};
}

std::string ParseEntry(const nlohmann::json& entry, std::size_t index, TargetPreset& preset) {
    // Entries are counted from 1 in messages. The name is appended to the label once it passes its
    // checks.
    std::string where = "entry " + std::to_string(index + 1);
    if (!entry.is_object()) {
        return where + " is not an object";
    }
    std::string error;
    const std::optional<std::string> name = TextField(entry, "name", true, error, where);
    if (!name) {
        return error;
    }
    if (!IsValidName(*name)) {
        return where + ": the name \"" + *name +
               "\" may hold only a-z, 0-9 and \"-\" (at most 64 characters)";
    }
    where += " (\"" + *name + "\")";
    preset.name = *name;
    const auto bytes = entry.find("bytes");
    if (bytes == entry.end() || !bytes->is_number_integer()) {
        return where + ": \"bytes\" must be a whole number";
    }
    // An unsigned value above 2^62 is mapped to one past the bound before any signed read, so a
    // huge number cannot wrap into range. Negative numbers arrive signed and fail the lower bound.
    const std::int64_t count =
        bytes->is_number_unsigned() && bytes->get<std::uint64_t>() > std::uint64_t{kMaxBytes}
            ? kMaxBytes + 1
            : bytes->get<std::int64_t>();
    if (count < 1 || count > kMaxBytes) {
        return where + ": \"bytes\" must be from 1 to 2^62";
    }
    preset.bytes = count;
    struct Field {
        const char* key;
        bool required;
        std::string* target;
    };
    // Each field is written into the preset through its pointer, in this order, so the first
    // missing or non-text field is the one reported.
    const Field fields[] = {{"description", false, &preset.description},
                            {"unit", true, &preset.unit},
                            {"source", true, &preset.source},
                            {"checked", true, &preset.checked},
                            {"note", false, &preset.note},
                            {"filesystem", false, &preset.filesystem},
                            {"medium", false, &preset.medium}};
    for (const Field& field : fields) {
        std::optional<std::string> value =
            TextField(entry, field.key, field.required, error, where);
        if (!value) {
            return error;
        }
        *field.target = std::move(*value);
    }
    bool knownUnit = false;
    for (const std::string_view unit : kUnits) {
        knownUnit = knownUnit || unit == preset.unit;
    }
    if (!knownUnit) {
        return where + ": the unit \"" + preset.unit + "\" is none of B, kB, MB, GB, KiB, MiB, GiB";
    }
    if (!IsValidDate(preset.checked)) {
        return where + ": \"checked\" must be a date written YYYY-MM-DD";
    }
    // An empty file system is allowed; the next check then requires the medium to be empty too.
    if (!preset.filesystem.empty() && preset.filesystem != kIso9660 && preset.filesystem != kUdf) {
        return where + ": the file system \"" + preset.filesystem + "\" is neither " +
               std::string(kIso9660) + " nor " + std::string(kUdf);
    }
    if (preset.filesystem.empty() != preset.medium.empty()) {
        return where + ": \"filesystem\" and \"medium\" go together: give both or neither";
    }
    const auto players = entry.find("players");
    // "players" is optional; without it playedCodecs stays empty.
    return players == entry.end() ? std::string() : ParsePlayers(*players, where, preset);
}

} // namespace

TargetPresetList ParseTargetPresets(std::string_view text) {
    TargetPresetList list;
    // The third argument turns off exceptions, so bad JSON comes back as a discarded value.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        list.error = "not valid JSON";
        return list;
    }
    const auto targets = document.is_object() ? document.find("targets") : document.end();
    if (!document.is_object() || targets == document.end() || !targets->is_array()) {
        list.error = "expected an object with a \"targets\" list";
        return list;
    }
    for (std::size_t i = 0; i < targets->size(); ++i) {
        TargetPreset preset;
        std::string error = ParseEntry((*targets)[i], i, preset);
        // Only names from entries already accepted are compared, so the second of two equal names
        // is the one reported.
        if (error.empty() && FindTargetPreset(list, preset.name) != nullptr) {
            error = "entry " + std::to_string(i + 1) + ": the name \"" + preset.name +
                    "\" is used twice";
        }
        if (!error.empty()) {
            // Presets already accepted are dropped, so a partly read list is never returned.
            list.presets.clear();
            list.error = std::move(error);
            return list;
        }
        list.presets.push_back(std::move(preset));
    }
    return list;
}

std::filesystem::path TargetPresetsPath(const std::filesystem::path& installed) {
    std::filesystem::path configHome;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG base directories must be absolute; a relative one is ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        configHome = xdg;
    } else if (home != nullptr && home[0] == '/') {
        configHome = std::filesystem::path(home) / ".config";
    }
    // A per-user targets.json under the config directory wins over the installed file, but only
    // when it is a regular file. The error_code overload keeps a failing check from throwing.
    if (!configHome.empty()) {
        std::filesystem::path own = configHome / "quillmere" / "targets.json";
        std::error_code ignored;
        if (std::filesystem::is_regular_file(own, ignored)) {
            return own;
        }
    }
    return installed;
}

TargetPresetList LoadTargetPresets(const std::filesystem::path& path) {
    TargetPresetList list;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        list.error = "cannot read " + path.string();
        return list;
    }
    std::string text;
    char buffer[4096];
    // read fails on the last partial chunk, but gcount still holds its bytes, so the loop appends
    // them before stopping.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // The size is checked after each 4096-byte chunk, so at most one chunk beyond 1 MiB is
        // read before giving up.
        if (text.size() > kMaxFileBytes) {
            list.error = path.string() + ": larger than 1 MiB";
            return list;
        }
    }
    list = ParseTargetPresets(text);
    if (!list.error.empty()) {
        list.error = path.string() + ": " + list.error;
    }
    return list;
}

bool PlayersShow(const TargetPreset& preset, VideoCodec codec) {
    // An empty list means no codec restriction was given, so every codec is shown.
    return preset.playedCodecs.empty() ||
           std::find(preset.playedCodecs.begin(), preset.playedCodecs.end(), codec) !=
               preset.playedCodecs.end();
}

const TargetPreset* FindTargetPreset(const TargetPresetList& list, std::string_view name) {
    // A linear search that returns the first match. The pointer stays valid only while
    // list.presets is unchanged.
    for (const TargetPreset& preset : list.presets) {
        if (preset.name == name) {
            return &preset;
        }
    }
    return nullptr;
}

} // namespace quillmere::budget
