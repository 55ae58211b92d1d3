#include "fitplan.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillmere::fit {
namespace {

using budget::Container;
using budget::Int128;
using budget::Rational;

std::string RateText(Int128 bitsPerSecond) {
    return budget::ToDecimalString(bitsPerSecond); // bit/s: no unit for ffmpeg to misread
}

// Seconds as ffmpeg reads them, to the microsecond, rounded down.
std::string SecondsText(const Rational& seconds) {
    return budget::ToFixedString(seconds, 6);
}

std::string FrameRateText(const Rational& rate) {
    return budget::ToDecimalString(rate.Numerator()) + "/" +
           budget::ToDecimalString(rate.Denominator());
}

std::string CodecList(std::span<const std::string_view> codecs) {
    std::string text;
    for (std::size_t i = 0; i < codecs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string(codecs[i]);
    }
    return text;
}

std::string_view ContainerName(Container container) {
    return budget::ModelOf(container).name;
}

PlanRefusal Refuse(std::string message) {
    return {PlanStop::Refused, std::move(message)};
}

// The choices, one per source track: a single choice applies to every track.
std::variant<std::vector<AudioTrackChoice>, PlanRefusal>
ChoicesPerTrack(const FitRequest& request, const SourceMedia& source) {
    const std::size_t tracks = source.audio.size();
    if (request.audio.empty()) {
        return std::vector<AudioTrackChoice>(tracks, AudioTrackChoice{});
    }
    if (request.audio.size() == 1) {
        return std::vector<AudioTrackChoice>(tracks, request.audio.front());
    }
    if (request.audio.size() != tracks) {
        return Refuse("--audio-track was given " + std::to_string(request.audio.size()) +
                      " times, but " + source.path + " has " + std::to_string(tracks) +
                      " audio track" + (tracks == 1 ? "" : "s") +
                      ": give one choice for every track, or one for all");
    }
    return request.audio;
}

// Audio packets a second of a kept track: a frame of the encoder's (AAC
// 1024 samples, MP3 1152, Opus 20 ms as libopus writes by default), or as
// counted in the source for a copy. Nothing when it is not known.
std::optional<Rational> PacketRateOf(const PlannedAudio& track, const SourceMedia& source) {
    const auto found =
        std::find_if(source.audio.begin(), source.audio.end(), [&](const AudioStreamFacts& facts) {
            return facts.audioIndex == track.sourceAudioIndex;
        });
    if (found == source.audio.end()) {
        return std::nullopt;
    }
    if (track.choice == AudioChoice::Copy) {
        if (found->packets <= 0 || found->durationSeconds <= Rational(0)) {
            return std::nullopt;
        }
        return Rational(found->packets) / found->durationSeconds;
    }
    if (track.codec == "opus") {
        return Rational(50);
    }
    if (found->sampleRate <= 0) {
        return std::nullopt;
    }
    return Rational(found->sampleRate, track.codec == "mp3" ? 1152 : 1024);
}

// The packet rate the models may count for every track, when all share one.
std::optional<Rational> SharedPacketRate(const std::vector<PlannedAudio>& audio,
                                         const SourceMedia& source) {
    std::optional<Rational> shared;
    for (const PlannedAudio& track : audio) {
        const std::optional<Rational> rate = PacketRateOf(track, source);
        if (!rate || (shared && *shared != *rate)) {
            return std::nullopt;
        }
        shared = rate;
    }
    return shared;
}

int EvenAtLeastTwo(const Rational& value) {
    const Int128 even = budget::RoundToNearest(value / Rational(2)) * 2;
    return static_cast<int>(std::max<Int128>(even, 2));
}

} // namespace

bool FitPlan::EncodesAudio() const {
    return std::any_of(audio.begin(), audio.end(), [](const PlannedAudio& track) {
        return track.choice == AudioChoice::Encode;
    });
}

std::string FileArgument(const std::filesystem::path& path) {
    // A front end gives absolute paths; one that cannot be made so (the
    // working folder is gone) is passed as it is, for ffmpeg to refuse.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return "file:" + (error ? path : absolute).string();
}

std::variant<FitPlan, PlanRefusal> PlanFit(const FitRequest& request, const SourceMedia& source) {
    FitPlan plan;
    const Container container = request.container;
    plan.muxer = budget::FactsOf(container).muxer;
    plan.videoCodec = budget::DefaultVideoCodec(container);

    // The output's duration and frames.
    plan.durationSeconds = source.durationSeconds;
    if (request.cutSeconds) {
        if (*request.cutSeconds > source.durationSeconds) {
            return Refuse("--duration " + budget::ToFixedString(*request.cutSeconds, 3) +
                          " s is longer than " + source.path + " (" +
                          budget::ToFixedString(source.durationSeconds, 3) + " s)");
        }
        plan.durationSeconds = *request.cutSeconds;
        plan.cutSeconds = request.cutSeconds;
    }
    const VideoStreamFacts& video = source.video;
    const Rational countedRate =
        video.frames > 0 ? Rational(video.frames) / source.durationSeconds : video.averageFrameRate;
    if (request.framesPerSecond) {
        plan.framesPerSecond = *request.framesPerSecond;
        plan.constantFrameRate = true;
    } else if (container == Container::Avi) {
        // AVI holds a constant rate only: the stated average, frames duplicated
        // or dropped to keep it.
        plan.framesPerSecond =
            video.averageFrameRate > Rational(0) ? video.averageFrameRate : countedRate;
        plan.constantFrameRate = true;
    } else {
        plan.framesPerSecond = countedRate; // every frame kept as it is, none added
    }
    if (plan.framesPerSecond <= Rational(0)) {
        return Refuse(source.path + " states no frame rate and no frames could be counted");
    }

    // The picture.
    plan.picture = {video.width, video.height};
    if (request.scaleHeight) {
        if (*request.scaleHeight > video.height) {
            return Refuse("--scale " + std::to_string(*request.scaleHeight) +
                          " is above the source's height of " + std::to_string(video.height) +
                          ": a file is never made larger than its source");
        }
        if (*request.scaleHeight < 2) {
            return Refuse("--scale " + std::to_string(*request.scaleHeight) +
                          " leaves no picture: give a height of at least 2");
        }
        // The displayed width, in square pixels, at the new height; even, as
        // 4:2:0 needs.
        const Rational displayWidth = Rational(video.width) * video.sampleAspect;
        plan.scaledFrom = plan.picture;
        plan.picture = {
            EvenAtLeastTwo(displayWidth * Rational(*request.scaleHeight) / Rational(video.height)),
            *request.scaleHeight + (*request.scaleHeight % 2)};
    }

    // The audio.
    auto choices = ChoicesPerTrack(request, source);
    if (auto* refusal = std::get_if<PlanRefusal>(&choices)) {
        return *refusal;
    }
    const auto& perTrack = std::get<std::vector<AudioTrackChoice>>(choices);
    for (std::size_t i = 0; i < source.audio.size(); ++i) {
        const AudioStreamFacts& track = source.audio[i];
        const AudioTrackChoice& choice = perTrack[i];
        PlannedAudio planned;
        planned.sourceAudioIndex = track.audioIndex;
        planned.choice = choice.choice;
        switch (choice.choice) {
        case AudioChoice::Drop:
            plan.dropped.push_back("audio track " + std::to_string(i + 1) + " (" + track.codec +
                                   "), as asked");
            continue;
        case AudioChoice::Copy:
            if (!budget::HoldsAudio(container, track.codec)) {
                return Refuse("audio track " + std::to_string(i + 1) + " is " + track.codec +
                              ", which " + std::string(ContainerName(container)) +
                              " cannot hold as it is (it takes " +
                              CodecList(budget::FactsOf(container).copyableAudio) +
                              "): give a rate to re-encode it, or none to leave it out");
            }
            planned.codec = track.codec;
            // Its measured rate, rounded up to a whole bit/s.
            planned.bitsPerSecond = track.bitsPerSecond.Ceil();
            break;
        case AudioChoice::Encode:
            planned.encoder = budget::FactsOf(container).audioEncoder;
            planned.codec = budget::FactsOf(container).audioCodec;
            planned.bitsPerSecond = choice.bitsPerSecond;
            break;
        }
        planned.durationSeconds = std::min(
            track.durationSeconds > Rational(0) ? track.durationSeconds : plan.durationSeconds,
            plan.durationSeconds);
        plan.audio.push_back(planned);
    }
    for (const OtherStreamFacts& other : source.others) {
        plan.dropped.push_back(other.kind + " stream " + std::to_string(other.index) + " (" +
                               other.codec + ")");
    }

    // A source within the limit needs nothing.
    if (source.fileBytes <= request.limitBytes && !request.cutSeconds && !request.scaleHeight &&
        !request.framesPerSecond) {
        return PlanRefusal{PlanStop::AlreadyFits,
                           source.path + " already fits: " + std::to_string(source.fileBytes) +
                               " B of the " + budget::ToDecimalString(request.limitBytes) +
                               " B limit; nothing was encoded"};
    }

    // The budget.
    plan.streams.durationSeconds = plan.durationSeconds;
    plan.streams.framesPerSecond = plan.framesPerSecond;
    plan.streams.container = container;
    for (const PlannedAudio& track : plan.audio) {
        plan.streams.audioBitsPerSecond.push_back(track.bitsPerSecond);
    }
    plan.streams.audioPacketsPerSecond = SharedPacketRate(plan.audio, source);
    plan.budget = budget::SolveVideoRate(plan.streams, request.limitBytes, request.marginPercent);
    if (!plan.budget.Fits()) {
        const Rational besideVideo = plan.budget.parts.Total() - plan.budget.parts.video;
        return PlanRefusal{PlanStop::NothingFits,
                           "nothing fits: the audio and the container's overhead alone take " +
                               budget::ToFixedString(besideVideo, 0) + " B of the " +
                               budget::ToFixedString(plan.budget.budgetBytes, 0) +
                               " B that the limit less the margin leaves"};
    }
    plan.firstKbps = plan.budget.videoKbps;
    if (video.bytes > 0) {
        const Int128 sourceKbps =
            (Rational(video.bytes) * Rational(8) / (source.durationSeconds * Rational(1000)))
                .Floor();
        if (plan.firstKbps > sourceKbps && sourceKbps >= budget::kLeastVideoKbps) {
            plan.sourceCeilingKbps = sourceKbps;
            plan.firstKbps = sourceKbps;
        }
    }
    return plan;
}

budget::StreamSet WithMeasuredAudio(const FitPlan& plan,
                                    const std::vector<std::int64_t>& encodedBytes) {
    budget::StreamSet streams = plan.streams;
    std::size_t next = 0;
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        if (plan.audio[i].choice == AudioChoice::Encode && next < encodedBytes.size()) {
            streams.audioBitsPerSecond[i] =
                (Rational(encodedBytes[next++]) * Rational(8) / plan.durationSeconds).Ceil();
        }
    }
    return streams;
}

namespace {

std::vector<std::string> Common(const FitRequest& request) {
    return {request.ffmpeg, "-nostdin", "-hide_banner", "-v", "error",
            "-progress",    "pipe:1",   "-nostats",     "-y"};
}

void Append(std::vector<std::string>& command, std::initializer_list<std::string> items) {
    command.insert(command.end(), items.begin(), items.end());
}

void AppendCut(std::vector<std::string>& command, const FitPlan& plan) {
    if (plan.cutSeconds) {
        Append(command, {"-t", SecondsText(*plan.cutSeconds)});
    }
}

void AppendVideo(std::vector<std::string>& command, const FitRequest& request, const FitPlan& plan,
                 const JobPaths& paths, Int128 kbps, int pass) {
    const budget::VideoCodecFacts& codec = budget::FactsOf(plan.videoCodec);
    Append(command,
           {"-map", "0:v:0", "-c:v", std::string(codec.encoder), "-b:v", RateText(kbps * 1000),
            "-pass", std::to_string(pass), "-passlogfile", paths.passLogPrefix.string()});
    const std::vector<std::string> options =
        codec.passOptions(pass, request.encoderPreset, kbps * 1000);
    command.insert(command.end(), options.begin(), options.end());
    Append(command, {"-pix_fmt", "yuv420p"});
    if (plan.constantFrameRate) {
        Append(command, {"-r", FrameRateText(plan.framesPerSecond), "-fps_mode", "cfr"});
    } else {
        Append(command, {"-fps_mode", "passthrough"});
    }
    if (plan.scaledFrom) {
        Append(command, {"-vf", "scale=" + std::to_string(plan.picture.width) + ":" +
                                    std::to_string(plan.picture.height) + ",setsar=1"});
    }
}

} // namespace

std::vector<std::string> AudioPassCommand(const FitRequest& request, const FitPlan& plan,
                                          const JobPaths& paths) {
    std::vector<std::string> command = Common(request);
    Append(command, {"-i", FileArgument(request.source)});
    AppendCut(command, plan);
    Append(command, {"-vn", "-sn", "-dn", "-map_chapters", "-1"});
    int output = 0;
    for (const PlannedAudio& track : plan.audio) {
        if (track.choice != AudioChoice::Encode) {
            continue;
        }
        const std::string index = std::to_string(output++);
        Append(command, {"-map", "0:a:" + std::to_string(track.sourceAudioIndex), "-c:a:" + index,
                         track.encoder, "-b:a:" + index, RateText(track.bitsPerSecond)});
    }
    Append(command, {"-f", "matroska", FileArgument(paths.encodedAudio)});
    return command;
}

std::vector<std::string> FirstPassCommand(const FitRequest& request, const FitPlan& plan,
                                          const JobPaths& paths) {
    std::vector<std::string> command = Common(request);
    Append(command, {"-i", FileArgument(request.source)});
    AppendCut(command, plan);
    AppendVideo(command, request, plan, paths, plan.firstKbps, 1);
    Append(command, {"-an", "-sn", "-dn", "-f", "null", "-"});
    return command;
}

std::vector<std::string> SecondPassCommand(const FitRequest& request, const FitPlan& plan,
                                           const JobPaths& paths, Int128 videoKbps) {
    std::vector<std::string> command = Common(request);
    Append(command, {"-i", FileArgument(request.source)});
    if (plan.EncodesAudio()) {
        Append(command, {"-i", FileArgument(paths.encodedAudio)});
    }
    AppendCut(command, plan);
    AppendVideo(command, request, plan, paths, videoKbps, 2);
    int encoded = 0;
    for (const PlannedAudio& track : plan.audio) {
        if (track.choice == AudioChoice::Copy) {
            Append(command, {"-map", "0:a:" + std::to_string(track.sourceAudioIndex)});
        } else {
            Append(command, {"-map", "1:a:" + std::to_string(encoded++)});
        }
    }
    if (!plan.audio.empty()) {
        Append(command, {"-c:a", "copy"});
    }
    Append(command, {"-sn", "-dn", "-map_chapters", "-1", "-max_muxing_queue_size", "4096"});
    if (plan.muxer == "mp4") {
        Append(command, {"-movflags", "+faststart"}); // the index first, for playing while loading
    }
    Append(command, {"-f", plan.muxer, FileArgument(paths.tryOutput)});
    return command;
}

Rational BitsPerPixel(const FitPlan& plan, Int128 videoKbps) {
    const Rational pixels =
        Rational(plan.picture.width) * Rational(plan.picture.height) * plan.framesPerSecond;
    if (pixels <= Rational(0)) {
        return Rational(0);
    }
    return Rational(videoKbps * 1000) / pixels;
}

std::string CommandText(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& argument : command) {
        if (!text.empty()) {
            text += ' ';
        }
        const bool plain =
            !argument.empty() && std::all_of(argument.begin(), argument.end(), [](unsigned char c) {
                return std::isalnum(c) ||
                       std::string_view("-_./:=+,@%").find(static_cast<char>(c)) !=
                           std::string_view::npos;
            });
        if (plain) {
            text += argument;
            continue;
        }
        text += '\'';
        for (const char c : argument) {
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        text += '\'';
    }
    return text;
}

} // namespace quillmere::fit
