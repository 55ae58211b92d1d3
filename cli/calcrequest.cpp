#include "calcrequest.h"

#include "containermodel.h"
#include "ffmpegcommands.h"
#include "quantityparsing.h"

namespace quillmere::cli {
namespace {

using budget::Int128;
using budget::ParseResult;
using budget::Rational;

// The value of `word` read by `parse`, or a refusal naming the word.
template <typename T, typename Parser>
OrRefusal<T> Read(const GivenWords& given, std::string_view word, Parser parse) {
    ParseResult<T> result = parse(given.Value(word));
    if (!result.value) {
        return Refuse(std::string(word) + ": " + result.error);
    }
    return *result.value;
}

} // namespace

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

OrRefusal<DurationWords> ReadDurationWords(const GivenWords& given) {
    DurationWords words;
    if (given.Has("--duration")) {
        const auto duration = Read<budget::Duration>(given, "--duration", budget::ParseDuration);
        if (!duration.HasValue()) {
            return duration.GetRefusal();
        }
        words.seconds = duration->seconds;
        words.framesPerSecond = duration->framesPerSecond;
    }
    if (given.Has("--fps")) {
        const auto fps = Read<Rational>(given, "--fps", budget::ParseFrameRate);
        if (!fps.HasValue()) {
            return fps.GetRefusal();
        }
        if (words.framesPerSecond && *words.framesPerSecond != *fps) {
            return Refuse("--fps " + given.Value("--fps") +
                          " differs from the frame rate in --duration " +
                          given.Value("--duration"));
        }
        words.framesPerSecond = *fps;
    }
    return words;
}

OrRefusal<std::optional<Rational>> ReadMarginWord(const GivenWords& given) {
    if (!given.Has("--margin")) {
        return std::optional<Rational>();
    }
    const auto margin = Read<Rational>(given, "--margin", budget::ParsePercent);
    if (!margin.HasValue()) {
        return margin.GetRefusal();
    }
    return std::optional(*margin);
}

OrRefusal<const budget::ContainerModel*> ReadContainerWord(const GivenWords& given) {
    if (!given.Has("--container")) {
        return static_cast<const budget::ContainerModel*>(nullptr);
    }
    const budget::ContainerModel* model = budget::FindContainerModel(given.Value("--container"));
    if (model == nullptr) {
        return Refuse("--container: " + Quoted(given.Value("--container")) +
                      " is not a container: expected " + ChoicesText(Choices::Containers));
    }
    return model;
}

OrRefusal<Form> FormOf(const GivenWords& given) {
    const std::vector<const Word*> window = given.GivenOf(Form::Window);
    const std::vector<const Word*> target = given.GivenOf(Form::Target);
    if (given.Has("--list-targets")) {
        if (!window.empty() || !target.empty()) {
            return Refuse("--list-targets takes no other words, but " +
                          std::string((window.empty() ? target : window).front()->name) +
                          " was given");
        }
        return Form::Alone;
    }
    if (!window.empty() && !target.empty()) {
        // Name the other form's word for the form with fewer words given:
        // that is most likely the one slipped in from the other form.
        const bool windowIsStray = window.size() <= target.size();
        const Word& stray = *(windowIsStray ? window : target).front();
        std::string message = std::string(window.front()->name) + " belongs to " +
                              std::string(FormName(Form::Window)) + " and " +
                              std::string(target.front()->name) + " to " +
                              std::string(FormName(Form::Target)) + "; use the words of one form";
        if (!stray.counterpart.empty()) {
            message += " (" + std::string(FormName(windowIsStray ? Form::Target : Form::Window)) +
                       " says " + std::string(stray.counterpart) + " for " +
                       std::string(stray.name) + ")";
        }
        return Refuse(message);
    }
    if (!window.empty()) {
        return Form::Window;
    }
    if (!target.empty()) {
        return Form::Target;
    }
    return Refuse("nothing to compute: give the window form (--length, --size...) or the target "
                  "form (--duration, --limit...); --help shows both");
}

OrRefusal<WindowQuestion> ReadWindowQuestion(const GivenWords& given) {
    if (!given.Has("--length")) {
        return Refuse("--length is needed: the movie's length in whole minutes");
    }
    if (!given.Has("--size") && !given.Has("--cd")) {
        return Refuse("give --size (whole MB) or --cd (a CD preset and a count, as in 710x2)");
    }
    WindowQuestion question;
    const std::optional<std::int32_t> length = ReadWholeNumber(given.Value("--length"));
    if (!length) {
        return Refuse("--length: " + Quoted(given.Value("--length")) +
                      " is not a whole number of minutes from -2147483648 to 2147483647");
    }
    question.lengthMinutes = *length;
    if (given.Has("--size")) {
        const std::optional<std::int32_t> size = ReadWholeNumber(given.Value("--size"));
        if (!size) {
            return Refuse("--size: " + Quoted(given.Value("--size")) +
                          " is not a whole number of MB from -2147483648 to 2147483647");
        }
        question.sizeMb = *size;
    } else {
        const std::optional<CdPreset> preset = ReadCdPreset(given.Value("--cd"));
        if (!preset) {
            return Refuse("--cd: " + Quoted(given.Value("--cd")) +
                          " is not a CD preset and count: expected " +
                          ChoicesText(Choices::CdPresets) +
                          ", \"x\" and a whole number, as in 710x2");
        }
        question.sizeMb = SizeOfCdPreset(*preset);
    }
    if (given.Has("--format")) {
        const std::optional<TargetFormat> format = FormatNamed(given.Value("--format"));
        if (!format) {
            return Refuse("--format: " + Quoted(given.Value("--format")) +
                          " is not a format: expected " + ChoicesText(Choices::Formats));
        }
        question.format = *format;
    }
    question.audio = AudioRateTable[2]; // the window opens at 96 kbit/s
    if (given.Has("--no-audio")) {
        question.audio.reset();
    } else if (given.Has("--audio")) {
        question.audio = AudioRateNamed(given.Value("--audio"));
        if (!question.audio) {
            return Refuse("--audio: " + Quoted(given.Value("--audio")) +
                          " is not one of the window's audio rates: " +
                          ChoicesText(Choices::WindowAudioRates));
        }
    }
    return question;
}

OrRefusal<budget::TargetPresetList>
ReadTargetPresets(const std::filesystem::path& installedTargets) {
    budget::TargetPresetList list =
        budget::LoadTargetPresets(budget::TargetPresetsPath(installedTargets));
    if (!list.error.empty()) {
        return Refusal{Outcome::PresetFileBad, list.error};
    }
    return list;
}

OrRefusal<std::optional<LimitWords>> ReadLimit(const GivenWords& given,
                                               const std::filesystem::path& installedTargets) {
    if (given.Has("--limit")) {
        const auto limit = Read<Int128>(given, "--limit", budget::ParseByteSize);
        if (!limit.HasValue()) {
            return limit.GetRefusal();
        }
        if (*limit == 0) {
            return Refuse("--limit: " + Quoted(given.Value("--limit")) +
                          " leaves no room: it must be above 0");
        }
        return std::optional(LimitWords{*limit, given.Value("--limit")});
    }
    if (given.Has("--target")) {
        const OrRefusal<budget::TargetPresetList> list = ReadTargetPresets(installedTargets);
        if (!list.HasValue()) {
            return list.GetRefusal();
        }
        const budget::TargetPreset* preset = FindTargetPreset(*list, given.Value("--target"));
        if (preset == nullptr) {
            return Refuse("--target: " + Quoted(given.Value("--target")) +
                          " is no named target; --list-targets shows them");
        }
        return std::optional(LimitWords{preset->bytes, preset->name});
    }
    return std::optional<LimitWords>();
}

OrRefusal<TargetRequest> ReadTargetRequest(const GivenWords& given,
                                           const std::filesystem::path& installedTargets) {
    TargetRequest request;
    budget::StreamSet& streams = request.streams;
    const bool hasDuration = given.Has("--duration");
    const OrRefusal<DurationWords> duration = ReadDurationWords(given);
    if (!duration.HasValue()) {
        return duration.GetRefusal();
    }
    if (duration->seconds) {
        streams.durationSeconds = *duration->seconds;
    }
    streams.framesPerSecond = duration->framesPerSecond;
    const OrRefusal<std::optional<LimitWords>> limit = ReadLimit(given, installedTargets);
    if (!limit.HasValue()) {
        return limit.GetRefusal();
    }
    if (*limit) {
        request.limitBytes = (*limit)->bytes;
        request.limitText = (*limit)->text;
    }
    for (const std::string& track : given.Values("--audio-track")) {
        const ParseResult<Int128> rate = budget::ParseBitRate(track);
        if (!rate.value) {
            return Refuse("--audio-track: " + rate.error);
        }
        streams.audioBitsPerSecond.push_back(*rate.value);
    }
    if (given.Has("--extra")) {
        const auto extra = Read<Int128>(given, "--extra", budget::ParseByteSize);
        if (!extra.HasValue()) {
            return extra.GetRefusal();
        }
        streams.extraBytes = *extra;
    }
    if (given.Has("--margin") && !request.limitBytes) {
        return Refuse("--margin is a share of the limit: give --limit or --target too");
    }
    const OrRefusal<std::optional<Rational>> margin = ReadMarginWord(given);
    if (!margin.HasValue()) {
        return margin.GetRefusal();
    }
    if (*margin) {
        request.marginPercent = **margin;
        request.marginGiven = true;
    }
    const OrRefusal<const budget::ContainerModel*> container = ReadContainerWord(given);
    if (!container.HasValue()) {
        return container.GetRefusal();
    }
    if (const budget::ContainerModel* model = *container) {
        if (model->CountsFrames() && !streams.framesPerSecond) {
            return Refuse("--container " + given.Value("--container") +
                          " counts video frames: give --fps, or the duration as FRAMES@FPS (no "
                          "frame rate is guessed)");
        }
        streams.container = model->container;
        request.containerGiven = true;
    }
    if (given.Has("--video-rate")) {
        const auto rate = Read<Int128>(given, "--video-rate", budget::ParseBitRate);
        if (!rate.HasValue()) {
            return rate.GetRefusal();
        }
        if (*rate == 0) {
            return Refuse("--video-rate: " + Quoted(given.Value("--video-rate")) +
                          " must be above 0");
        }
        request.videoBitsPerSecond = Rational(*rate);
    }
    request.explain = given.Has("--explain");
    request.json = given.Has("--json");
    request.ffmpeg = given.Has("--ffmpeg");

    const bool hasLimit = request.limitBytes.has_value();
    const bool hasRate = request.videoBitsPerSecond.has_value();
    if (hasDuration && hasLimit && !hasRate) {
        request.question = TargetQuestion::VideoRate;
    } else if (given.Has("--actual") || request.ffmpeg) {
        return Refuse(std::string(given.Has("--actual") ? "--actual and --used" : "--ffmpeg") +
                      " need --duration and --limit (or --target), and no --video-rate");
    } else if (hasDuration && hasRate && !hasLimit) {
        request.question = TargetQuestion::Size;
    } else if (hasLimit && hasRate && !hasDuration) {
        request.question = TargetQuestion::LongestDuration;
    } else {
        return Refuse("give two of --duration, --limit (or --target) and --video-rate: duration "
                      "and limit give the video rate, duration and rate the size, limit and rate "
                      "the longest duration");
    }

    if (given.Has("--actual")) {
        const auto actual = Read<Int128>(given, "--actual", budget::ParseByteSize);
        if (!actual.HasValue()) {
            return actual.GetRefusal();
        }
        const auto used = Read<Int128>(given, "--used", budget::ParseBitRate);
        if (!used.HasValue()) {
            return used.GetRefusal();
        }
        if (*used == 0) {
            return Refuse("--used: " + Quoted(given.Value("--used")) +
                          " must be above 0: the rate the encode was made at");
        }
        if (*actual == 0) {
            return Refuse("--actual: " + Quoted(given.Value("--actual")) +
                          " must be above 0: the size the encode produced");
        }
        request.encoded = EncodedTry{*actual, Rational(*used)};
    }
    if (request.ffmpeg) {
        if (const std::optional<std::string> why = FfmpegCannotWrite(streams.container)) {
            return Refuse("--ffmpeg: " + *why);
        }
    }
    return request;
}

} // namespace quillmere::cli
