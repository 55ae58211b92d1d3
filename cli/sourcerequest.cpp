#include "sourcerequest.h"

#include "calcrequest.h"
#include "containermodel.h"
#include "fitplan.h"
#include "quantityparsing.h"
#include "targetbudget.h"

#include <algorithm>
#include <charconv>

namespace quillmere::cli {
namespace {

using budget::Int128;
using budget::Rational;

// A whole number from `least` to `most`, or nothing.
std::optional<int> WholeIn(const std::string& text, int least, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

OrRefusal<fit::AudioTrackChoice> ReadAudioChoice(const std::string& text) {
    if (text == "copy") {
        return fit::AudioTrackChoice{fit::AudioChoice::Copy, 0};
    }
    if (text == "none") {
        return fit::AudioTrackChoice{fit::AudioChoice::Drop, 0};
    }
    const budget::ParseResult<Int128> rate = budget::ParseBitRate(text);
    if (!rate.value) {
        return Refuse("--audio-track: " + rate.error + "; with --from, also copy or none");
    }
    if (*rate.value < 6000 || *rate.value > 1'536'000) {
        return Refuse("--audio-track: " + Quoted(text) +
                      " is not a rate the audio encoders take: from 6k to 1536k");
    }
    return fit::AudioTrackChoice{fit::AudioChoice::Encode, *rate.value};
}

// The container: OUT's extension, or --container; both must agree.
OrRefusal<budget::Container> ReadContainer(const GivenWords& given, bool encode,
                                           bool& containerGiven) {
    const OrRefusal<const budget::ContainerModel*> model = ReadContainerWord(given);
    if (!model.HasValue()) {
        return model.GetRefusal();
    }
    std::optional<budget::Container> named;
    if (*model != nullptr) {
        named = (*model)->container;
    }
    if (!encode) {
        containerGiven = named.has_value();
        return named.value_or(budget::Container::None);
    }
    const std::optional<budget::Container> fromName =
        budget::ContainerOfName(given.Value("--encode"));
    if (named && fromName && *named != *fromName) {
        return Refuse("--container " + given.Value("--container") + " differs from the name " +
                      given.Value("--encode") + ", which asks for " +
                      std::string(budget::ModelOf(*fromName).name));
    }
    const std::optional<budget::Container> container = fromName ? fromName : named;
    if (!container || *container == budget::Container::None) {
        return Refuse("--encode " + given.Value("--encode") +
                      ": name the container, with an extension (.mp4, .mkv, .webm, .avi, .ts) "
                      "or with --container");
    }
    containerGiven = true;
    return *container;
}

// A time in the source: seconds or a clock time, from 0.
OrRefusal<std::optional<Rational>> ReadTimeWord(const GivenWords& given, const char* word) {
    if (!given.Has(word)) {
        return std::optional<Rational>();
    }
    const std::string& text = given.Value(word);
    const budget::ParseResult<budget::Duration> time = budget::ParseDuration(text);
    if (time.value && !time.value->framesPerSecond) {
        return std::optional<Rational>(time.value->seconds);
    }
    if (text.find_first_not_of("0:.") == std::string::npos && text.find('0') != std::string::npos) {
        return std::optional<Rational>(Rational(0)); // "0", "0:00": the start
    }
    return Refuse(std::string(word) + ": " + Quoted(text) +
                  " is not a time in the source: give seconds (90.5) or a clock time (1:30, "
                  "1:02:03.5)");
}

} // namespace

OrRefusal<SourceRequest> ReadSourceRequest(const GivenWords& given,
                                           const std::filesystem::path& installedTargets) {
    for (const char* word : {"--video-rate", "--actual", "--used", "--extra", "--ffmpeg"}) {
        if (given.Has(word)) {
            return Refuse(std::string(word) +
                          " is not taken with --from: the file's facts give the budget, and "
                          "--encode makes the file");
        }
    }
    SourceRequest request;
    fit::FitRequest& fit = request.fit;
    fit.source = given.Value("--from");
    request.encode = given.Has("--encode");
    // A relative name needs the working folder, which may have been removed
    // under the shell that runs us.
    std::error_code noFolder;
    static_cast<void>(std::filesystem::current_path(noFolder));
    if (noFolder &&
        (fit.source.is_relative() ||
         (request.encode && std::filesystem::path(given.Value("--encode")).is_relative()))) {
        return Refuse("the working folder no longer exists (" + noFolder.message() +
                      "): give the files' paths in full, or change to a folder that exists");
    }
    request.explain = given.Has("--explain");
    request.json = given.Has("--json");
    if (request.encode && request.json) {
        return Refuse("--json is not taken with --encode: the job reports on the terminal");
    }

    const OrRefusal<std::optional<LimitWords>> limit = ReadLimit(given, installedTargets);
    if (!limit.HasValue()) {
        return limit.GetRefusal();
    }
    if (!*limit) {
        return Refuse("--from needs the size to fit: give --limit or --target");
    }
    fit.limitBytes = (*limit)->bytes;
    fit.limitName = (*limit)->text;
    const OrRefusal<std::optional<Rational>> margin = ReadMarginWord(given);
    if (!margin.HasValue()) {
        return margin.GetRefusal();
    }
    fit.marginPercent = margin->value_or(budget::kDefaultMarginPercent);

    const OrRefusal<budget::Container> container =
        ReadContainer(given, request.encode, request.containerGiven);
    if (!container.HasValue()) {
        return container.GetRefusal();
    }
    fit.container = *container;
    if (request.encode) {
        fit.output = given.Value("--encode");
        fit.replaceOutput = given.Has("--force");
    }

    for (const std::string& text : given.Values("--audio-track")) {
        const OrRefusal<fit::AudioTrackChoice> choice = ReadAudioChoice(text);
        if (!choice.HasValue()) {
            return choice.GetRefusal();
        }
        fit.audio.push_back(*choice);
    }
    // No --audio-track: every track encoded at its layout's default rate
    // (an Encode choice at rate 0).
    const OrRefusal<DurationWords> duration = ReadDurationWords(given);
    if (!duration.HasValue()) {
        return duration.GetRefusal();
    }
    fit.cutSeconds = duration->seconds;
    const OrRefusal<std::optional<Rational>> start = ReadTimeWord(given, "--start");
    if (!start.HasValue()) {
        return start.GetRefusal();
    }
    fit.cutStartSeconds = *start;
    const char* endWord = given.Has("--to") ? "--to" : "--end";
    const OrRefusal<std::optional<Rational>> end = ReadTimeWord(given, endWord);
    if (!end.HasValue()) {
        return end.GetRefusal();
    }
    if (*end) {
        if (given.Has("--duration")) {
            return Refuse(std::string(endWord) + " is not taken with --duration: give the "
                                                 "cut's end or its length");
        }
        const Rational from = start->value_or(Rational(0));
        if (**end <= from) {
            return Refuse(std::string(endWord) + " " + given.Value(endWord) +
                          " is not after --start " +
                          (given.Has("--start") ? given.Value("--start") : std::string("0")) +
                          ": the cut would hold nothing");
        }
        fit.cutSeconds = **end - from;
    }
    fit.keepInterlaced = given.Has("--keep-interlaced");
    fit.shrink = given.Has("--shrink");
    fit.framesPerSecond = duration->framesPerSecond;
    if (given.Has("--scale") && given.Value("--scale") == "auto") {
        fit.scaleAuto = true;
    } else if (given.Has("--scale")) {
        const std::optional<int> height = WholeIn(given.Value("--scale"), 2, 8640);
        if (!height) {
            return Refuse("--scale: " + Quoted(given.Value("--scale")) +
                          " is not a picture height in whole pixels, from 2 to 8640, nor auto");
        }
        fit.scaleHeight = *height;
    }
    if (given.Has("--fill")) {
        const budget::ParseResult<Rational> fill = budget::ParsePercent(given.Value("--fill"));
        if (!fill.value || *fill.value <= Rational(0)) {
            return Refuse("--fill: " + Quoted(given.Value("--fill")) +
                          " is not a share of the limit above 0 and below 100 %");
        }
        fit.fillPercent = *fill.value;
    }
    if (given.Has("--tries")) {
        const std::optional<int> tries = WholeIn(given.Value("--tries"), 1, 50);
        if (!tries) {
            return Refuse("--tries: " + Quoted(given.Value("--tries")) +
                          " is not a whole number of tries from 1 to 50");
        }
        fit.tries = *tries;
    }
    if (given.Has("--preset")) {
        const std::string& preset = given.Value("--preset");
        if (!budget::IsPresetWord(preset)) {
            return Refuse("--preset: " + Quoted(preset) + " is not a preset: expected " +
                          ChoicesText(Choices::EncoderPresets));
        }
        fit.encoderPreset = preset;
    }
    if (given.Has("--codec")) {
        const std::string& name = given.Value("--codec");
        const std::optional<budget::VideoCodec> codec = budget::VideoCodecNamed(name);
        if (!codec) {
            return Refuse("--codec: " + Quoted(name) + " is not a video codec: expected " +
                          ChoicesText(Choices::VideoCodecs));
        }
        if (const std::string refusal = budget::VideoRefusal(fit.container, *codec);
            !refusal.empty()) {
            return Refuse("--codec " + name + ": " + refusal);
        }
        fit.videoCodec = codec;
    }
    return request;
}

} // namespace quillmere::cli
