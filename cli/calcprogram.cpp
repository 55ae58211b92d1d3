#include "calcprogram.h"

#include "bitratemodel.h"
#include "containermodel.h"
#include "productfacts.h"
#include "quantityparsing.h"
#include "targetbudget.h"
#include "targetpresets.h"
#include "windowquestion.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iomanip>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace quillmere::cli {
using namespace quillmere::budget;
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kProgram = "quillmere-calc";

// An argument that cannot be used; the message names it and what was expected.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Form { Window, Target };

struct WordOfForm {
    const char* word;
    Form form;
};

// Each form has its own words, so that no value is read in the other's unit.
constexpr WordOfForm kFormWords[] = {
    {"--length", Form::Window},      {"--size", Form::Window},      {"--cd", Form::Window},
    {"--format", Form::Window},      {"--audio", Form::Window},     {"--no-audio", Form::Window},
    {"--duration", Form::Target},    {"--limit", Form::Target},     {"--target", Form::Target},
    {"--audio-track", Form::Target}, {"--extra", Form::Target},     {"--margin", Form::Target},
    {"--fps", Form::Target},         {"--container", Form::Target}, {"--video-rate", Form::Target},
    {"--actual", Form::Target},      {"--used", Form::Target},      {"--explain", Form::Target},
    {"--ffmpeg", Form::Target},
};

const char* FormName(Form form) {
    return form == Form::Window ? "the window form" : "the target form";
}

struct Arguments {
    std::string length, size, cd, format, audio;
    bool noAudio = false;
    std::string duration, limit, target, extra, margin, fps, container, videoRate, actual, used;
    std::vector<std::string> audioTracks;
    bool explain = false, json = false, ffmpeg = false, listTargets = false;
};

constexpr const char* kFooter =
    R"(Window form: the window's answer, exactly as its result label shows it.
  quillmere-calc --length 90 --size 710 --format divx4 --audio 96
  quillmere-calc --length 90 --cd 710x2 --no-audio

Target form: the highest whole kbit/s that fits, in exact arithmetic.
  quillmere-calc --duration 1:30 --limit 10MiB --audio-track 128k --container mp4 --fps 30
  quillmere-calc --duration 1:30:00 --target dvd-5 --audio-track 192k --margin 2 --explain
  quillmere-calc --duration 90 --video-rate 800k --audio-track 128k     (the size)
  quillmere-calc --limit 25MB --video-rate 800k --audio-track 128k      (the longest duration)
  quillmere-calc --duration 90 --limit 10MiB --used 900k --actual 11100000B (the next try)

Sizes: B, kB, MB, GB (powers of 1000); KiB, MiB, GiB (powers of 1024).
Rates: k = 1000 bit/s, M = 1000000 bit/s. Durations: seconds, m:ss, h:mm:ss
or FRAMES@FPS; frame rates such as 25, 29.97 or 24000/1001.

Exit status: 0 an answer was printed; 1 "not possible" or nothing fits;
2 an argument was refused; 3 the named-targets file is unreadable or invalid.)";

// The value of `word`, read by `parse`, or a UsageError naming the word.
template <typename T, typename Parser>
T Read(const char* word, const std::string& text, Parser parse) {
    ParseResult<T> result = parse(text);
    if (!result.value) {
        throw UsageError(std::string(word) + ": " + result.error);
    }
    return *result.value;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// ------------------------------------------------------------ window form

int RunWindowForm(const CLI::App& app, const Arguments& args, std::ostream& out) {
    if (app.count("--length") == 0) {
        throw UsageError("--length is needed: the movie's length in whole minutes");
    }
    if ((app.count("--size") == 0) == (app.count("--cd") == 0)) {
        throw UsageError("give either --size (whole MB) or --cd (a CD preset and a count, as "
                         "in 710x2)");
    }
    if (app.count("--audio") > 0 && args.noAudio) {
        throw UsageError("--audio and --no-audio exclude each other");
    }
    WindowFormInputs inputs;
    const std::optional<std::int32_t> length = ReadWholeNumber(args.length);
    if (!length) {
        throw UsageError("--length: " + Quoted(args.length) +
                         " is not a whole number of minutes from -2147483648 to 2147483647");
    }
    inputs.lengthMinutes = *length;
    if (app.count("--size") > 0) {
        const std::optional<std::int32_t> size = ReadWholeNumber(args.size);
        if (!size) {
            throw UsageError("--size: " + Quoted(args.size) +
                             " is not a whole number of MB from -2147483648 to 2147483647");
        }
        inputs.sizeMb = *size;
    } else {
        const std::optional<CdPreset> preset = ReadCdPreset(args.cd);
        if (!preset) {
            throw UsageError("--cd: " + Quoted(args.cd) +
                             " is not a CD preset and count: expected 650, 710, 745 or 810, "
                             "\"x\" and a whole number, as in 710x2");
        }
        inputs.sizeMb = SizeOfCdPreset(*preset);
    }
    if (app.count("--format") > 0) {
        const std::optional<TargetFormat> format = FormatNamed(args.format);
        if (!format) {
            throw UsageError("--format: " + Quoted(args.format) +
                             " is not a format: expected divx3, divx4, vcd, svcd or xvcd");
        }
        inputs.format = *format;
    }
    inputs.audio = AudioRateTable[2]; // the window opens at 96 kbit/s
    if (args.noAudio) {
        inputs.audio.reset();
    } else if (app.count("--audio") > 0) {
        inputs.audio = AudioRateNamed(args.audio);
        if (!inputs.audio) {
            throw UsageError("--audio: " + Quoted(args.audio) +
                             " is not one of the window's audio rates: 56, 64, 96, 112, 128, "
                             "160, 192, 224, 256 or 320");
        }
    }
    const VideoBitrateResult result = WindowFormResult(inputs);
    const std::string text = FormatVideoBitrate(result);
    if (args.json) {
        Json answer;
        answer["result"] = text;
        answer["kbps"] = result.possible ? Json(result.kbps) : Json(nullptr);
        out << answer.dump(2) << "\n";
    } else {
        out << text << "\n";
    }
    return result.possible ? kExitAnswer : kExitNoAnswer;
}

// ------------------------------------------------------------ target form

std::string Bytes(const Rational& value) {
    if (value.IsWhole()) {
        return ToDecimalString(value.Numerator());
    }
    std::string text = ToFixedString(value, 3);
    while (text.back() == '0') {
        text.pop_back();
    }
    return text;
}

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

// Seconds as h:mm:ss.fff, the fraction as far as it goes (at most 3 places).
std::string Clock(const Rational& seconds) {
    const Int128 whole = seconds.Floor();
    const Rational fraction = seconds - Rational(whole);
    std::ostringstream text;
    text << ToDecimalString(whole / 3600) << ":" << std::setw(2) << std::setfill('0')
         << static_cast<int>(whole / 60 % 60) << ":" << std::setw(2)
         << static_cast<int>(whole % 60);
    if (fraction.Numerator() != 0) {
        std::string digits = ToFixedString(fraction, 3).substr(1); // ".500"
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text << (digits == "." ? "" : digits);
    }
    return text.str();
}

struct TargetRequest {
    StreamSet streams;
    bool hasDuration = false;
    std::optional<Int128> limitBytes;
    std::string limitText; // as given, or the preset's name
    Rational marginPercent;
    std::optional<Rational> videoBitsPerSecond;
};

TargetRequest ReadTargetRequest(const CLI::App& app, const Arguments& args,
                                const CalcSettings& settings) {
    TargetRequest request;
    if (app.count("--duration") > 0) {
        const Duration duration = Read<Duration>("--duration", args.duration, ParseDuration);
        request.hasDuration = true;
        request.streams.durationSeconds = duration.seconds;
        request.streams.framesPerSecond = duration.framesPerSecond;
    }
    if (app.count("--fps") > 0) {
        const Rational fps = Read<Rational>("--fps", args.fps, ParseFrameRate);
        if (request.streams.framesPerSecond && *request.streams.framesPerSecond != fps) {
            throw UsageError("--fps " + args.fps + " differs from the frame rate in --duration " +
                             args.duration);
        }
        request.streams.framesPerSecond = fps;
    }
    if (app.count("--limit") > 0 && app.count("--target") > 0) {
        throw UsageError("--limit and --target exclude each other: give one size limit");
    }
    if (app.count("--limit") > 0) {
        request.limitBytes = Read<Int128>("--limit", args.limit, ParseByteSize);
        request.limitText = args.limit;
        if (*request.limitBytes == 0) {
            throw UsageError("--limit: " + Quoted(args.limit) +
                             " leaves no room: it must be "
                             "above 0");
        }
    } else if (app.count("--target") > 0) {
        const TargetPresetList list =
            LoadTargetPresets(TargetPresetsPath(settings.installedTargets));
        if (!list.error.empty()) {
            throw std::invalid_argument(list.error);
        }
        const TargetPreset* preset = FindTargetPreset(list, args.target);
        if (preset == nullptr) {
            throw UsageError("--target: " + Quoted(args.target) +
                             " is no named target; --list-targets shows them");
        }
        request.limitBytes = preset->bytes;
        request.limitText = preset->name;
    }
    for (const std::string& track : args.audioTracks) {
        request.streams.audioBitsPerSecond.push_back(
            Read<Int128>("--audio-track", track, ParseBitRate));
    }
    if (app.count("--extra") > 0) {
        request.streams.extraBytes = Read<Int128>("--extra", args.extra, ParseByteSize);
    }
    if (app.count("--margin") > 0) {
        if (!request.limitBytes) {
            throw UsageError("--margin is a share of the limit: give --limit or --target too");
        }
        request.marginPercent = Read<Rational>("--margin", args.margin, ParsePercent);
    }
    if (app.count("--container") > 0) {
        const ContainerModel* model = FindContainerModel(args.container);
        if (model == nullptr) {
            throw UsageError("--container: " + Quoted(args.container) +
                             " is not a container: expected mp4, mkv, webm, avi, mpeg-ts or "
                             "none");
        }
        if (model->CountsFrames() && !request.streams.framesPerSecond) {
            throw UsageError("--container " + args.container +
                             " counts video frames: give --fps, or the duration as FRAMES@FPS "
                             "(no frame rate is guessed)");
        }
        request.streams.container = model->container;
    }
    if (app.count("--video-rate") > 0) {
        request.videoBitsPerSecond =
            Rational(Read<Int128>("--video-rate", args.videoRate, ParseBitRate));
        if (request.videoBitsPerSecond->Numerator() == 0) {
            throw UsageError("--video-rate: " + Quoted(args.videoRate) + " must be above 0");
        }
    }
    return request;
}

std::string StreamsDescription(const TargetRequest& request) {
    const StreamSet& streams = request.streams;
    std::string text(ModelOf(streams.container).name);
    if (streams.framesPerSecond) {
        text += " at " + Bytes(*streams.framesPerSecond) + " fps";
    }
    return text;
}

std::string AudioDescription(const StreamSet& streams) {
    if (streams.audioBitsPerSecond.empty()) {
        return "no audio track";
    }
    std::string text;
    for (const Int128 rate : streams.audioBitsPerSecond) {
        text += (text.empty() ? "" : " + ") + Bytes(Rational(rate, 1000)) + " kbit/s";
    }
    return text;
}

void ExplainLine(std::ostream& out, const char* label, char sign, const Rational& bytes,
                 const std::string& detail) {
    out << std::left << std::setw(10) << label << std::right << sign << std::setw(18)
        << Bytes(bytes) << " B" << (detail.empty() ? "" : "   " + detail) << "\n";
}

std::vector<std::string> FfmpegCommands(const TargetRequest& request, Int128 kbps) {
    const Container container = request.streams.container;
    if (container == Container::Webm) {
        throw UsageError("--ffmpeg writes libx264 commands, and webm cannot hold H.264: choose "
                         "another container");
    }
    const char* extension = container == Container::Mkv      ? "mkv"
                            : container == Container::Avi    ? "avi"
                            : container == Container::MpegTs ? "ts"
                                                             : "mp4";
    const std::string rate = ToDecimalString(kbps) + "k";
    std::string audio;
    const auto& tracks = request.streams.audioBitsPerSecond;
    if (tracks.empty()) {
        audio = " -an";
    } else {
        audio = " -map 0:v:0";
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -map 0:a:" + std::to_string(i);
        }
        audio += " -c:a aac";
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -b:a:" + std::to_string(i) + " " + ToDecimalString(tracks[i] / 1000) +
                     (tracks[i] % 1000 == 0 ? "k" : "");
        }
    }
    return {"ffmpeg -y -i INPUT -c:v libx264 -b:v " + rate + " -pass 1 -an -f null /dev/null",
            "ffmpeg -i INPUT -c:v libx264 -b:v " + rate + " -pass 2" + audio + " OUTPUT." +
                extension};
}

int RunVideoRate(const CLI::App& app, const Arguments& args, const TargetRequest& request,
                 std::ostream& out, std::ostream& err) {
    const TargetBudget budget =
        SolveVideoRate(request.streams, *request.limitBytes, request.marginPercent);
    std::optional<Int128> next;
    if (app.count("--actual") > 0) {
        const Int128 actual = Read<Int128>("--actual", args.actual, ParseByteSize);
        const Rational used(Read<Int128>("--used", args.used, ParseBitRate));
        next = CorrectedKbps(request.streams, budget.budgetBytes, used, actual);
        if (!next || *next < 1) {
            err << kProgram << ": --actual " << args.actual
                << " leaves no room for video beside the audio, extras and overhead\n";
            return kExitNoAnswer;
        }
    }
    const bool fits = budget.videoKbps >= 1;
    const Rational unused = budget.budgetBytes - budget.parts.Total();
    if (args.json) {
        Json answer;
        answer["limit_bytes"] = ToInt64(budget.limitBytes);
        answer["limit"] = request.limitText;
        answer["margin_percent"] = ToDouble(budget.marginPercent);
        answer["margin_bytes"] = ToDouble(budget.marginBytes);
        answer["audio_bytes"] = ToDouble(budget.parts.audio);
        answer["audio_kbps"] = Json::array();
        for (const Int128 rate : request.streams.audioBitsPerSecond) {
            answer["audio_kbps"].push_back(ToDouble(Rational(rate, 1000)));
        }
        answer["extra_bytes"] = ToInt64(budget.parts.extra);
        answer["overhead_bytes"] = ToDouble(budget.parts.overhead);
        answer["container"] = ModelOf(request.streams.container).name;
        answer["video_bytes"] = ToDouble(budget.parts.video);
        answer["unused_bytes"] = ToDouble(unused);
        answer["duration_seconds"] = ToDouble(request.streams.durationSeconds);
        answer["video_kbps"] = fits ? Json(ToInt64(budget.videoKbps)) : Json(nullptr);
        if (next) {
            answer["next_kbps"] = ToInt64(*next);
        }
        if (args.ffmpeg && fits) {
            answer["ffmpeg"] = FfmpegCommands(request, next.value_or(budget.videoKbps));
        }
        out << answer.dump(2) << "\n";
    } else if (args.explain) {
        const std::string duration = Clock(request.streams.durationSeconds);
        ExplainLine(out, "limit", ' ', Rational(budget.limitBytes), request.limitText);
        ExplainLine(out, "margin", '-', budget.marginBytes,
                    Bytes(budget.marginPercent) + "% of the limit");
        ExplainLine(out, "audio", '-', budget.parts.audio,
                    AudioDescription(request.streams) + " for " + duration);
        ExplainLine(out, "extras", '-', Rational(budget.parts.extra), "");
        ExplainLine(out, "overhead", '-', budget.parts.overhead, StreamsDescription(request));
        ExplainLine(out, "video", '-', budget.parts.video,
                    fits ? ToDecimalString(budget.videoKbps) + " kbit/s for " + duration
                         : "nothing left");
        ExplainLine(out, "unused", '=', unused, "less than 1 kbit/s of video");
    }
    if (!fits) {
        err << kProgram << ": nothing fits: the audio, extras and overhead take "
            << Bytes(budget.parts.Total() - budget.parts.video) << " B of the "
            << Bytes(budget.budgetBytes) << " B that the limit less the margin leaves\n";
        return kExitNoAnswer;
    }
    if (!args.json) {
        if (next) {
            out << ToDecimalString(*next) << " kbit/s\n";
        } else {
            out << ToDecimalString(budget.videoKbps) << " kbit/s\n";
        }
        if (args.ffmpeg) {
            for (const std::string& line :
                 FfmpegCommands(request, next.value_or(budget.videoKbps))) {
                out << line << "\n";
            }
        }
    }
    return kExitAnswer;
}

int RunSize(const TargetRequest& request, const Arguments& args, std::ostream& out) {
    const FileParts parts = PartsAt(request.streams, *request.videoBitsPerSecond);
    const Int128 total = parts.Total().Ceil();
    if (args.json) {
        Json answer;
        answer["video_bytes"] = ToDouble(parts.video);
        answer["audio_bytes"] = ToDouble(parts.audio);
        answer["extra_bytes"] = ToInt64(parts.extra);
        answer["overhead_bytes"] = ToDouble(parts.overhead);
        answer["container"] = ModelOf(request.streams.container).name;
        answer["size_bytes"] = ToInt64(total);
        out << answer.dump(2) << "\n";
        return kExitAnswer;
    }
    if (args.explain) {
        const std::string duration = Clock(request.streams.durationSeconds);
        ExplainLine(out, "video", ' ', parts.video,
                    Bytes(*request.videoBitsPerSecond / Rational(1000)) + " kbit/s for " +
                        duration);
        ExplainLine(out, "audio", '+', parts.audio, AudioDescription(request.streams));
        ExplainLine(out, "extras", '+', Rational(parts.extra), "");
        ExplainLine(out, "overhead", '+', parts.overhead, StreamsDescription(request));
    }
    out << ToDecimalString(total) << " B (" << ToFixedString(Rational(total, 1 << 20), 2)
        << " MiB, " << ToFixedString(Rational(total, 1000000), 2) << " MB)\n";
    return kExitAnswer;
}

int RunLongest(const TargetRequest& request, const Arguments& args, std::ostream& out,
               std::ostream& err) {
    const Rational budget =
        Rational(*request.limitBytes) * (Rational(100) - request.marginPercent) / Rational(100);
    const std::optional<Rational>& fps = request.streams.framesPerSecond;
    const Rational step = fps ? Rational(1) / *fps : Rational(1, 1000);
    const Rational longest =
        LongestDuration(request.streams, *request.videoBitsPerSecond, budget, step);
    if (longest.Numerator() == 0) {
        err << kProgram << ": nothing fits: not even " << (fps ? "one frame" : "1 ms")
            << " at these rates fits the limit\n";
        return kExitNoAnswer;
    }
    if (args.json) {
        Json answer;
        answer["duration_seconds"] = ToDouble(longest);
        answer["duration"] = Clock(longest);
        if (fps) {
            answer["frames"] = ToInt64((longest * *fps).Floor());
        }
        out << answer.dump(2) << "\n";
        return kExitAnswer;
    }
    out << Clock(longest);
    if (fps) {
        out << " (" << ToDecimalString((longest * *fps).Floor()) << " frames)";
    }
    out << "\n";
    return kExitAnswer;
}

int RunTargetForm(const CLI::App& app, const Arguments& args, std::ostream& out, std::ostream& err,
                  const CalcSettings& settings) {
    const TargetRequest request = ReadTargetRequest(app, args, settings);
    const bool hasLimit = request.limitBytes.has_value();
    const bool hasRate = request.videoBitsPerSecond.has_value();
    if ((app.count("--actual") > 0) != (app.count("--used") > 0)) {
        throw UsageError("--actual and --used go together: the size an encode produced and the "
                         "rate it was made at");
    }
    const bool correcting = app.count("--actual") > 0;
    if (request.hasDuration && hasLimit && !hasRate) {
        return RunVideoRate(app, args, request, out, err);
    }
    if (correcting || args.ffmpeg) {
        throw UsageError(std::string(correcting ? "--actual and --used" : "--ffmpeg") +
                         " need --duration and --limit (or --target), and no --video-rate");
    }
    if (request.hasDuration && hasRate && !hasLimit) {
        return RunSize(request, args, out);
    }
    if (hasLimit && hasRate && !request.hasDuration) {
        return RunLongest(request, args, out, err);
    }
    throw UsageError("give two of --duration, --limit (or --target) and --video-rate: duration "
                     "and limit give the video rate, duration and rate the size, limit and rate "
                     "the longest duration");
}

int ListTargets(const Arguments& args, std::ostream& out, const CalcSettings& settings) {
    const TargetPresetList list = LoadTargetPresets(TargetPresetsPath(settings.installedTargets));
    if (!list.error.empty()) {
        throw std::invalid_argument(list.error);
    }
    if (args.json) {
        Json answer = Json::array();
        for (const TargetPreset& preset : list.presets) {
            answer.push_back({{"name", preset.name},
                              {"description", preset.description},
                              {"bytes", preset.bytes},
                              {"unit", preset.unit},
                              {"source", preset.source},
                              {"checked", preset.checked},
                              {"note", preset.note}});
        }
        out << answer.dump(2) << "\n";
        return kExitAnswer;
    }
    for (const TargetPreset& preset : list.presets) {
        out << std::left << std::setw(20) << preset.name << std::right << std::setw(15)
            << preset.bytes << " B  " << std::left << std::setw(4) << preset.unit << "  checked "
            << preset.checked << "  " << preset.description << "\n"
            << std::setw(22) << ""
            << "source: " << preset.source << "\n";
        if (!preset.note.empty()) {
            out << std::setw(22) << ""
                << "note: " << preset.note << "\n";
        }
    }
    return kExitAnswer;
}

void DefineWords(CLI::App& app, Arguments& args) {
    app.add_option("--length", args.length, "window form: length in whole minutes")
        ->type_name("MINUTES");
    app.add_option("--size", args.size, "window form: size in whole MB")->type_name("MB");
    app.add_option("--cd", args.cd, "window form: a CD preset (650, 710, 745, 810) and a count")
        ->type_name("MBxCOUNT");
    app.add_option("--format", args.format,
                   "window form: divx3, divx4 (default), vcd, svcd or xvcd")
        ->type_name("FORMAT");
    app.add_option("--audio", args.audio,
                   "window form: audio rate, one of 56 64 96 112 128 160 192 224 256 320 "
                   "(default 96)")
        ->type_name("KBPS");
    app.add_flag("--no-audio", args.noAudio, "window form: no audio track");
    app.add_option("--duration", args.duration, "target form: seconds, m:ss, h:mm:ss or FRAMES@FPS")
        ->type_name("TIME");
    app.add_option("--limit", args.limit, "target form: the size the file must fit, with a unit")
        ->type_name("SIZE");
    app.add_option("--target", args.target, "target form: a named limit (see --list-targets)")
        ->type_name("NAME");
    app.add_option("--audio-track", args.audioTracks,
                   "target form: an audio track's rate; once per track")
        ->type_name("RATE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--extra", args.extra, "target form: subtitles and other streams")
        ->type_name("SIZE");
    app.add_option("--margin", args.margin, "target form: room left free, in percent of the limit")
        ->type_name("PERCENT");
    app.add_option("--fps", args.fps, "target form: frame rate, as 25, 29.97 or 24000/1001")
        ->type_name("RATE");
    app.add_option("--container", args.container,
                   "target form: overhead of mp4, mkv, webm, avi, mpeg-ts, or none (default)")
        ->type_name("NAME");
    app.add_option("--video-rate", args.videoRate,
                   "target form: a video rate, for the size or the longest duration")
        ->type_name("RATE");
    app.add_option("--actual", args.actual, "target form: the size a first encode produced")
        ->type_name("SIZE");
    app.add_option("--used", args.used, "target form: the video rate of that encode")
        ->type_name("RATE");
    app.add_flag("--explain", args.explain, "target form: the budget line by line");
    app.add_flag("--ffmpeg", args.ffmpeg, "target form: a two-pass libx264 command pair");
    app.add_flag("--json", args.json, "the answer as one JSON object");
    app.add_flag("--list-targets", args.listTargets, "the named limits, with their sources");
}

} // namespace

int RunCalc(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const CalcSettings& settings) {
    CLI::App app{"Which average video bitrate makes a movie fit a size.", kProgram};
    app.footer(kFooter);
    app.set_version_flag("--version",
                         std::string(kProgram) + " " + quillmere::product::kPackageVersion);
    Arguments args;
    DefineWords(app, args);
    try {
        std::vector<const char*> argv{kProgram};
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitAnswer;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kExitAnswer;
    } catch (const CLI::ParseError& error) {
        err << kProgram << ": " << error.what() << "\n"
            << "Try '" << kProgram << " --help' for the words it takes.\n";
        return kExitUsage;
    }

    try {
        std::optional<WordOfForm> window, target;
        for (const WordOfForm& word : kFormWords) {
            if (app.count(word.word) > 0) {
                if (word.form == Form::Window && !window) {
                    window = word;
                }
                if (word.form == Form::Target && !target) {
                    target = word;
                }
            }
        }
        if (args.listTargets) {
            if (window || target) {
                throw UsageError(std::string("--list-targets takes no other words, but ") +
                                 (window ? window : target)->word + " was given");
            }
            return ListTargets(args, out, settings);
        }
        if (window && target) {
            throw UsageError(std::string(window->word) + " belongs to " + FormName(Form::Window) +
                             " and " + target->word + " to " + FormName(Form::Target) +
                             "; use the words of one form");
        }
        if (window) {
            return RunWindowForm(app, args, out);
        }
        if (target) {
            return RunTargetForm(app, args, out, err, settings);
        }
        throw UsageError("nothing to compute: give the window form (--length, --size...) or the "
                         "target form (--duration, --limit...); --help shows both");
    } catch (const UsageError& error) {
        err << kProgram << ": " << error.what() << "\n";
        return kExitUsage;
    } catch (const ArithmeticRangeError& error) {
        err << kProgram << ": " << error.what() << "\n";
        return kExitUsage;
    } catch (const std::invalid_argument& error) {
        err << kProgram << ": " << error.what() << "\n";
        return kExitPresetFile;
    } catch (const std::exception& error) {
        // No input should get here; a message still beats an abort.
        err << kProgram << ": cannot compute this: " << error.what() << "\n";
        return kExitUsage;
    }
}

} // namespace quillmere::cli
