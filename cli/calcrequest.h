#pragma once

// A request read from the given words: which form, and in that form every
// value checked and in its unit. Each refusal names the word at fault.

#include "commandline.h"
#include "heightchoice.h"
#include "outcome.h"
#include "targetbudget.h"
#include "targetpresets.h"
#include "windowquestion.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillmere::cli {

// Window or Target, or Alone for --list-targets; a refusal when the words
// of two forms are mixed, or none is given.
[[nodiscard]] OrRefusal<Form> FormOf(const GivenWords& given);

[[nodiscard]] OrRefusal<WindowQuestion> ReadWindowQuestion(const GivenWords& given);

enum class TargetQuestion {
    VideoRate,      // duration and limit
    Size,           // duration and video rate
    LongestDuration // limit and video rate
};

// A first encode's outcome, for the next try's rate.
struct EncodedTry {
    budget::Int128 actualBytes = 0;
    budget::Rational usedBitsPerSecond;
};

struct TargetRequest {
    TargetQuestion question = TargetQuestion::VideoRate;
    budget::StreamSet streams;
    std::optional<budget::Int128> limitBytes;
    std::string limitText; // as given, or the named target's name
    budget::Rational marginPercent = budget::kDefaultMarginPercent;
    bool marginGiven = false;    // else the default margin
    bool containerGiven = false; // else none, and no overhead is counted
    std::optional<budget::Rational> videoBitsPerSecond;
    std::optional<EncodedTry> encoded;
    // A source's own video rate, which a first try never goes above (more
    // bits would not make its picture better).
    std::optional<budget::Int128> sourceCeilingKbps;
    // With --from: the warning that the picture will look blocky or smeared,
    // what --shrink gave up to fit, and the sizes --scale auto will sample,
    // for the JSON answer.
    std::optional<std::string> pictureWarning;
    std::vector<std::string> shrunk;
    std::vector<fit::HeightCandidate> heightCandidates;
    bool explain = false;
    bool json = false;
    bool ffmpeg = false;
};

// A value as typed, in double quotes, for messages.
[[nodiscard]] std::string Quoted(const std::string& text);

// --duration and --fps, which must agree on the frame rate; each field is
// nothing when its word is not given.
struct DurationWords {
    std::optional<budget::Rational> seconds;
    std::optional<budget::Rational> framesPerSecond; // from --fps or FRAMES@FPS
};
[[nodiscard]] OrRefusal<DurationWords> ReadDurationWords(const GivenWords& given);

// --margin; nothing when it is not given.
[[nodiscard]] OrRefusal<std::optional<budget::Rational>> ReadMarginWord(const GivenWords& given);

// The model --container names; nullptr when it is not given.
[[nodiscard]] OrRefusal<const budget::ContainerModel*> ReadContainerWord(const GivenWords& given);

// The size to fit, from --limit or --target; nothing when neither is given.
struct LimitWords {
    budget::Int128 bytes = 0;
    std::string text; // as given, or the named target's name
};
[[nodiscard]] OrRefusal<std::optional<LimitWords>>
ReadLimit(const GivenWords& given, const std::filesystem::path& installedTargets);

// `installedTargets` is the named-targets file beside the program.
[[nodiscard]] OrRefusal<TargetRequest>
ReadTargetRequest(const GivenWords& given, const std::filesystem::path& installedTargets);

// The named targets that apply (the user's copy, else the installed file).
[[nodiscard]] OrRefusal<budget::TargetPresetList>
ReadTargetPresets(const std::filesystem::path& installedTargets);

} // namespace quillmere::cli
