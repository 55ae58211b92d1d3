#include "fitplan.h"

#include "leastrates.h"
#include "limitrefusal.h"
#include "shrinkladder.h"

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
    return {PlanStop::Refused, std::move(message), {}};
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

// What each container does with the subtitle formats it meets: kept as
// they are, converted to a text format of its own, or left out (nothing).
// Text formats convert among themselves; pictures (dvd_subtitle,
// hdmv_pgs_subtitle) only copy.
std::optional<std::string> SubtitleEncoder(Container container, std::string_view codec) {
    const bool text = codec == "subrip" || codec == "srt" || codec == "ass" || codec == "ssa" ||
                      codec == "webvtt" || codec == "mov_text" || codec == "text";
    switch (container) {
    case Container::Mkv:
        if (codec == "mov_text") {
            return "srt"; // Matroska has no place for 3GPP text
        }
        if (text || codec == "dvd_subtitle" || codec == "hdmv_pgs_subtitle" ||
            codec == "dvb_subtitle") {
            return "copy";
        }
        break;
    case Container::Mp4:
        if (text) {
            return codec == "mov_text" ? "copy" : "mov_text";
        }
        break;
    case Container::Webm:
        if (text) {
            return codec == "webvtt" ? "copy" : "webvtt";
        }
        break;
    case Container::MpegTs:
        if (codec == "dvb_subtitle") {
            return "copy";
        }
        break;
    case Container::Avi:
    case Container::None:
        break;
    }
    return std::nullopt;
}

// bwdif's parity for ffprobe's field order: which field is shown first.
std::string_view ParityOf(std::string_view fieldOrder) {
    return fieldOrder == "bb" || fieldOrder == "tb" ? "bff" : "tff";
}

} // namespace

Int128 DefaultAudioRate(Container container, int channels) {
    const Int128 stereo = budget::FactsOf(container).audioBitsPerSecond;
    return channels == 1 ? stereo / 2 : stereo;
}

int ChannelsWritten(std::string_view /*encoder*/, int sourceChannels) {
    // aac, libopus (family 0) and libmp3lame all take mono and stereo; only
    // aac and libopus (family 1) would take 5.1 or 7.1, and a small file is
    // better served by two good channels than by six thin ones.
    return sourceChannels == 1 ? 1 : 2;
}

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

namespace {

// The plan of what the output holds, its streams counted for the budget,
// which BudgetPlan then solves.
std::variant<FitPlan, PlanRefusal> PlanStreams(const FitRequest& request,
                                               const SourceMedia& source) {
    FitPlan plan;
    const Container container = request.container;
    plan.muxer = budget::FactsOf(container).muxer;
    plan.videoCodec = request.videoCodec.value_or(budget::DefaultVideoCodec(container));
    if (const std::string refusal = budget::VideoRefusal(container, plan.videoCodec);
        !refusal.empty()) {
        return Refuse(refusal);
    }

    // The output's span: from the cut's start (or the source's) to its end
    // (or the source's), each stream within it.
    const VideoStreamFacts& video = source.video;
    const Rational start = request.cutStartSeconds.value_or(Rational(0));
    if (start >= source.durationSeconds) {
        return Refuse("the cut starts at " + budget::ToFixedString(start, 3) +
                      " s, which is not before the end of " + source.path + " (" +
                      budget::ToFixedString(source.durationSeconds, 3) + " s)");
    }
    plan.durationSeconds = source.durationSeconds - start;
    if (request.cutSeconds) {
        if (*request.cutSeconds <= Rational(0)) {
            return Refuse("the cut ends where it starts: nothing is left to encode");
        }
        if (start + *request.cutSeconds > source.durationSeconds) {
            return Refuse("the cut ends at " +
                          budget::ToFixedString(start + *request.cutSeconds, 3) +
                          " s, past the end of " + source.path + " (" +
                          budget::ToFixedString(source.durationSeconds, 3) + " s)");
        }
        plan.durationSeconds = *request.cutSeconds;
        plan.cutSeconds = request.cutSeconds;
    }
    if (request.cutStartSeconds && start > Rational(0)) {
        plan.cutStartSeconds = start;
    }
    plan.originSeconds = source.startSeconds + start;
    plan.seeksByDecoding = source.formatName == "mpegts" || source.formatName == "mpeg";
    const Rational outputEnd = plan.originSeconds + plan.durationSeconds;
    // A stream's part of the output: [its start, its end] within the span.
    const auto within = [&](const Rational& streamStart, const Rational& streamSeconds) {
        const Rational from = std::max(streamStart, plan.originSeconds);
        const Rational to = std::min(streamStart + streamSeconds, outputEnd);
        return std::pair<Rational, Rational>{from - plan.originSeconds,
                                             to > from ? to - from : Rational(0)};
    };
    // Facts typed or built by hand may give the picture no span of its own:
    // it is then the file's.
    const bool videoSpanKnown = video.durationSeconds > Rational(0);
    const auto [videoStart, videoSeconds] =
        within(videoSpanKnown ? video.startSeconds : source.startSeconds,
               videoSpanKnown ? video.durationSeconds : source.durationSeconds);
    if (videoSeconds <= Rational(0)) {
        return Refuse("the cut holds no picture of " + source.path);
    }
    plan.videoSeconds = videoSeconds;
    if (source.durationFromPackets) {
        plan.notes.push_back(source.path + " states no duration: its packets span " +
                             budget::ToFixedString(source.durationSeconds, 3) + " s");
    }

    // Frames at the rate they are shown: the frames a player shows over the
    // picture's own span, never over the file's (which audio may outlast).
    const Rational span = videoSpanKnown ? video.durationSeconds : source.durationSeconds;
    Rational countedRate =
        video.frames > 0 ? Rational(video.frames) / span : video.averageFrameRate;
    // Times rounded to the container's tick (Matroska's millisecond) leave
    // a steady picture's span a tick short: 480 frames at 60 span 7.999 s,
    // 60.008 a second. Within half a frame of the rate every timestamp
    // fits, the picture is at that rate.
    if (video.frames > 0 && video.realFrameRate > Rational(0)) {
        const Rational steadySpan = Rational(video.frames) / video.realFrameRate;
        const Rational gap = steadySpan > span ? steadySpan - span : span - steadySpan;
        if (gap * video.realFrameRate * Rational(2) < Rational(1)) {
            countedRate = video.realFrameRate;
        }
    }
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
    // The frames a try must hold: at a converted rate, its frames; else the
    // source's own, when the whole picture is kept. A cut's frames only its
    // timestamps tell (a rate the reader states for Matroska is a guess).
    if (plan.constantFrameRate) {
        plan.videoFrames = plan.framesPerSecond * plan.videoSeconds;
    } else if (plan.videoSeconds ==
               (videoSpanKnown ? video.durationSeconds : source.durationSeconds)) {
        plan.videoFrames = Rational(video.frames);
    }

    // The picture, as it is shown: ffmpeg turns a rotated picture upright
    // before any filter of ours, so sizes are those of the turned picture.
    const int shownWidth = video.Turned() ? video.height : video.width;
    const int shownHeight = video.Turned() ? video.width : video.height;
    const Rational shownAspect =
        video.Turned() ? Rational(1) / video.sampleAspect : video.sampleAspect;
    if (video.Turned() || video.rotationDegrees == 180) {
        plan.notes.push_back("the picture is shown turned " +
                             std::to_string(video.rotationDegrees) + "°: it is encoded upright, " +
                             std::to_string(shownWidth) + "x" + std::to_string(shownHeight));
    }
    if (video.Interlaced() && !request.keepInterlaced) {
        plan.videoFilters.push_back("bwdif=mode=send_frame:parity=" +
                                    std::string(ParityOf(video.fieldOrder)) + ":deint=all");
        plan.notes.push_back("the source is interlaced (field order " + video.fieldOrder +
                             "): deinterlaced with bwdif, one frame a frame");
    } else if (video.Interlaced()) {
        plan.keptFieldOrder = ParityOf(video.fieldOrder) == "bff" ? "bb" : "tt";
        plan.notes.push_back("the source is interlaced (field order " + video.fieldOrder +
                             "): kept interlaced, coded and tagged as fields");
    }
    if (video.HighDynamicRange()) {
        // 8-bit yuv420p is SDR: the light is tone-mapped to BT.709 and tagged so.
        const std::string primaries =
            video.colorPrimaries.empty() ? "bt2020" : video.colorPrimaries;
        const std::string matrix = video.colorSpace.empty() ? "bt2020nc" : video.colorSpace;
        plan.colorFilters = {"zscale=tin=" + video.colorTransfer + ":pin=" + primaries +
                                 ":min=" + matrix + ":t=linear:npl=100",
                             "format=gbrpf32le", "zscale=p=bt709", "tonemap=tonemap=hable:desat=0",
                             "zscale=t=bt709:m=bt709:r=tv",
                             // Into 8-bit 4:2:0 before any size change: swscale
                             // scaling the float RGB lifts its levels (a red of
                             // 84 % came out at 100 %).
                             "format=yuv420p"};
        plan.videoFilters.insert(plan.videoFilters.end(), plan.colorFilters.begin(),
                                 plan.colorFilters.end());
        plan.colorTags = {"-color_primaries", "bt709", "-color_trc",   "bt709",
                          "-colorspace",      "bt709", "-color_range", "tv"};
        plan.notes.push_back("the source is HDR (" + video.colorTransfer + ", " + primaries +
                             "): tone-mapped to SDR BT.709 for 8-bit " +
                             std::string(budget::FactsOf(plan.videoCodec).encoder) +
                             ", and tagged so");
    }
    plan.picture = {shownWidth, shownHeight};
    plan.filtersBeforeSize = plan.videoFilters;
    const Rational displayWidth = Rational(shownWidth) * shownAspect;
    plan.shown = {shownWidth, shownHeight};
    plan.shownDisplayWidth = displayWidth;
    if (request.scaleHeight && request.scaleAuto) {
        return Refuse("--scale takes a height or auto, not both");
    }
    if (request.scaleHeight) {
        if (*request.scaleHeight > shownHeight) {
            return Refuse("--scale " + std::to_string(*request.scaleHeight) +
                          " is above the source's height of " + std::to_string(shownHeight) +
                          ": a file is never made larger than its source");
        }
        if (*request.scaleHeight < 2) {
            return Refuse("--scale " + std::to_string(*request.scaleHeight) +
                          " leaves no picture: give a height of at least 2");
        }
        // The displayed width, in square pixels, at the new height; even, as
        // 4:2:0 needs.
        plan.scaledFrom = plan.picture;
        const auto [width, height] = ScaledSize(displayWidth, shownHeight, *request.scaleHeight);
        plan.picture = {width, height};
        plan.videoFilters.push_back("scale=" + std::to_string(plan.picture.width) + ":" +
                                    std::to_string(plan.picture.height));
        plan.videoFilters.push_back("setsar=1");
    } else if (shownWidth % 2 != 0 || shownHeight % 2 != 0) {
        // 4:2:0 needs even sizes: the odd last column or row is cut off,
        // which keeps the pixels' shape where a scale would bend it.
        plan.picture = {shownWidth - shownWidth % 2, shownHeight - shownHeight % 2};
        plan.videoFilters.push_back("crop=" + std::to_string(plan.picture.width) + ":" +
                                    std::to_string(plan.picture.height) + ":0:0");
        plan.notes.push_back("the picture is " + std::to_string(shownWidth) + "x" +
                             std::to_string(shownHeight) + ", which 4:2:0 cannot hold: its odd " +
                             "edge is cut to " + std::to_string(plan.picture.width) + "x" +
                             std::to_string(plan.picture.height));
    }
    plan.videoFilters.push_back("format=yuv420p");
    const Rational frame = Rational(1) / plan.framesPerSecond;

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
            planned.budgetedBitsPerSecond = planned.bitsPerSecond;
            break;
        case AudioChoice::Encode:
            planned.encoder = budget::FactsOf(container).audioEncoder;
            planned.codec = budget::FactsOf(container).audioCodec;
            planned.channels = ChannelsWritten(planned.encoder, track.channels);
            if (std::find(request.monoTracks.begin(), request.monoTracks.end(), i) !=
                request.monoTracks.end()) {
                planned.channels = 1;
            }
            planned.bitsPerSecond = choice.bitsPerSecond > 0
                                        ? choice.bitsPerSecond
                                        : DefaultAudioRate(container, planned.channels);
            planned.budgetedBitsPerSecond = AudioBitsPerSecondWritten(
                planned.encoder, planned.channels, track.sampleRate, planned.bitsPerSecond);
            if (planned.budgetedBitsPerSecond > planned.bitsPerSecond) {
                plan.notes.push_back(
                    "audio " + std::to_string(i + 1) + ": " + planned.encoder +
                    " writes at least " +
                    budget::ToFixedString(Rational(planned.budgetedBitsPerSecond, 1000), 1) +
                    " kbit/s at " + std::to_string(track.sampleRate) + " Hz, " +
                    (planned.channels == 1 ? "mono" : "stereo") +
                    ", whatever is asked: budgeted at that");
            }
            if (track.channels > planned.channels) {
                plan.notes.push_back(
                    "audio " + std::to_string(i + 1) + " has " + std::to_string(track.channels) +
                    " channels" +
                    (track.channelLayout.empty() ? "" : " (" + track.channelLayout + ")") +
                    ": downmixed to stereo");
            }
            break;
        }
        planned.sourceChannels = track.channels;
        planned.sampleRate = track.sampleRate;
        planned.title = track.title;
        if (planned.channels == 0) {
            planned.channels = track.channels;
        }
        const bool audioSpanKnown = track.durationSeconds > Rational(0);
        const auto [audioStart, audioSeconds] =
            within(audioSpanKnown ? track.startSeconds : source.startSeconds,
                   audioSpanKnown ? track.durationSeconds : source.durationSeconds);
        // Its place against the picture, which the whole try's check asks.
        planned.startSeconds = audioStart - videoStart;
        planned.durationSeconds = audioSeconds;
        plan.audio.push_back(planned);
    }
    plan.chapters = source.chapters;
    plan.keepsChapters = budget::FactsOf(container).holdsChapters && source.chapters > 0;
    if (source.chapters > 0 && !plan.keepsChapters) {
        plan.dropped.push_back(std::to_string(source.chapters) +
                               (source.chapters == 1 ? " chapter, which " : " chapters, which ") +
                               std::string(ContainerName(container)) + " cannot hold");
    }
    for (const OtherStreamFacts& other : source.others) {
        if (other.kind == "subtitle") {
            if (const std::optional<std::string> encoder =
                    SubtitleEncoder(container, other.codec)) {
                plan.subtitles.push_back({other.index, other.codec, *encoder});
                if (*encoder != "copy") {
                    plan.notes.push_back("subtitle stream " + std::to_string(other.index) + " (" +
                                         other.codec + ") is converted to " + *encoder);
                }
                continue;
            }
            plan.dropped.push_back("subtitle stream " + std::to_string(other.index) + " (" +
                                   other.codec + "), which " +
                                   std::string(ContainerName(container)) + " cannot hold");
            continue;
        }
        plan.dropped.push_back(other.kind + " stream " + std::to_string(other.index) + " (" +
                               other.codec + ")");
    }
    if (videoSeconds + frame < plan.durationSeconds) {
        plan.notes.push_back("the sound goes on " +
                             budget::ToFixedString(plan.durationSeconds - videoSeconds, 3) +
                             " s after the picture's last frame: the output keeps it whole, "
                             "and the picture's budget is spread over its own " +
                             budget::ToFixedString(videoSeconds, 3) + " s");
    }

    // A source within the limit needs nothing, unless a new file is asked for all the same.
    if (source.fileBytes <= request.limitBytes && !request.cutSeconds && !request.scaleHeight &&
        !request.framesPerSecond && !plan.cutStartSeconds && !request.evenIfItFits) {
        return PlanRefusal{PlanStop::AlreadyFits,
                           source.path +
                               " already fits: " + budget::ToGroupedString(source.fileBytes) +
                               " B of the " + budget::ToGroupedString(request.limitBytes) +
                               " B limit; nothing was encoded",
                           {}};
    }

    // The budget, counted over the picture's span: a track that lasts longer
    // (or shorter) is counted at the rate that gives its real bytes over it.
    plan.streams.durationSeconds = plan.videoSeconds;
    plan.streams.framesPerSecond = plan.framesPerSecond;
    plan.streams.container = container;
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        const Rational seconds = plan.audio[i].durationSeconds;
        plan.streams.audioBitsPerSecond.push_back(
            (Rational(plan.audio[i].budgetedBitsPerSecond) * seconds / plan.videoSeconds).Ceil());
    }
    plan.streams.audioPacketsPerSecond = SharedPacketRate(plan.audio, source);
    return plan;
}

// The plan's budget, or why the limit is too small for it: the audio, the
// container and the least picture the encoder makes need more.
std::optional<PlanRefusal> BudgetPlan(FitPlan& plan, const FitRequest& request,
                                      const SourceMedia& source) {
    const VideoStreamFacts& video = source.video;
    const bool videoSpanKnown = video.durationSeconds > Rational(0);
    plan.budget = budget::SolveVideoRate(plan.streams, request.limitBytes, request.marginPercent);
    const Int128 leastKbps = LeastVideoKbpsOf(plan);
    if (plan.budget.videoKbps < leastKbps) {
        std::vector<Int128> audioBitsPerSecond;
        for (const PlannedAudio& track : plan.audio) {
            audioBitsPerSecond.push_back(track.budgetedBitsPerSecond);
        }
        const std::string message =
            LimitTooSmallText(plan, plan.streams, request.limitBytes, request.marginPercent,
                              leastKbps, "the audio", audioBitsPerSecond);
        return PlanRefusal{PlanStop::NothingFits, message, {}};
    }
    plan.firstKbps = plan.budget.videoKbps;
    if (video.bytes > 0) {
        const Int128 sourceKbps =
            (Rational(video.bytes) * Rational(8) /
             ((videoSpanKnown ? video.durationSeconds : source.durationSeconds) * Rational(1000)))
                .Floor();
        if (plan.firstKbps > sourceKbps && sourceKbps >= budget::kLeastVideoKbps) {
            plan.sourceCeilingKbps = sourceKbps;
            plan.firstKbps = sourceKbps;
        }
    }
    if (request.scaleAuto) {
        plan.heightCandidates =
            HeightCandidates(plan.shownDisplayWidth, plan.shown.width, plan.shown.height,
                             plan.framesPerSecond, !request.framesPerSecond, plan.firstKbps);
    } else {
        plan.filtersBeforeSize.clear();
    }
    return std::nullopt;
}

std::variant<FitPlan, PlanRefusal> PlanAsAsked(const FitRequest& request,
                                               const SourceMedia& source) {
    auto planned = PlanStreams(request, source);
    if (auto* plan = std::get_if<FitPlan>(&planned)) {
        if (std::optional<PlanRefusal> refusal = BudgetPlan(*plan, request, source)) {
            return *refusal;
        }
    }
    return planned;
}

// The ladder's view of a plan's kept tracks, picture and frames.
ShrinkState ShrinkStateOf(const FitPlan& plan) {
    ShrinkState state;
    for (const PlannedAudio& track : plan.audio) {
        const std::string encoder =
            track.choice == AudioChoice::Encode
                ? track.encoder
                : std::string(budget::FactsOf(plan.streams.container).audioEncoder);
        const int channels = track.choice == AudioChoice::Encode
                                 ? track.channels
                                 : ChannelsWritten(encoder, track.sourceChannels);
        state.audio.push_back({track.bitsPerSecond, channels,
                               LeastAudioBitsPerSecond(encoder, channels, track.sampleRate),
                               LeastAudioBitsPerSecond(encoder, 1, track.sampleRate)});
    }
    state.height = plan.picture.height;
    state.framesPerSecond = plan.framesPerSecond;
    return state;
}

// The request with `step` taken; its audio holds one choice per source track.
void TakeShrink(FitRequest& request, const FitPlan& plan, const SourceMedia& source,
                const ShrinkStep& step) {
    switch (step.kind) {
    case ShrinkKind::AudioRate:
    case ShrinkKind::Mono:
        // The source track behind the output's; a kept track is re-encoded.
        for (std::size_t i = 0; i < source.audio.size() && i < request.audio.size(); ++i) {
            if (source.audio[i].audioIndex == plan.audio.at(step.track).sourceAudioIndex) {
                AudioTrackChoice& choice = request.audio[i];
                choice.choice = AudioChoice::Encode;
                choice.bitsPerSecond = step.bitsPerSecond;
                if (step.kind == ShrinkKind::Mono) {
                    request.monoTracks.push_back(i);
                }
            }
        }
        break;
    case ShrinkKind::Height:
        request.scaleHeight = step.height;
        request.scaleAuto = false; // the ladder's height is the one
        break;
    case ShrinkKind::FrameRate:
        request.framesPerSecond = step.framesPerSecond;
        break;
    }
}

// What the steps gave up, in words: each track's last rate (and mono), the
// last height and the last frame rate, in the ladder's order.
std::vector<std::string> ShrinkWords(const std::vector<ShrinkStep>& steps) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ShrinkStep& step = steps[i];
        const bool superseded =
            std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end(),
                        [&](const ShrinkStep& later) {
                            const bool audio =
                                step.kind == ShrinkKind::AudioRate || step.kind == ShrinkKind::Mono;
                            return audio
                                       ? later.kind == ShrinkKind::Mono && later.track == step.track
                                       : later.kind == step.kind;
                        });
        if (superseded) {
            continue;
        }
        std::string text = ShrinkText(step);
        if (step.kind == ShrinkKind::Mono) {
            text +=
                " at " + budget::ToFixedString(Rational(step.bitsPerSecond, 1000), 1) + " kbit/s";
        }
        words.push_back(text);
    }
    return words;
}

// The request stepped down the ladder until its plan fits, with the steps
// taken in words; or the last refusal, when even the ladder's end does not fit.
std::variant<FitPlan, PlanRefusal> Shrunk(const FitRequest& request, const SourceMedia& source) {
    FitRequest shrunk = request;
    auto choices = ChoicesPerTrack(request, source);
    if (auto* refusal = std::get_if<PlanRefusal>(&choices)) {
        return *refusal;
    }
    shrunk.audio = std::get<std::vector<AudioTrackChoice>>(choices);
    std::vector<ShrinkStep> steps;
    while (true) {
        auto planned = PlanStreams(shrunk, source);
        auto* plan = std::get_if<FitPlan>(&planned);
        if (plan == nullptr) {
            return planned;
        }
        std::optional<PlanRefusal> refusal = BudgetPlan(*plan, shrunk, source);
        if (!refusal) {
            plan->shrunk = ShrinkWords(steps);
            if (!plan->shrunk.empty()) {
                std::string text;
                for (const std::string& word : plan->shrunk) {
                    text += (text.empty() ? "" : ", ") + word;
                }
                plan->notes.push_back("shrunk to fit the limit: " + text);
            }
            return planned;
        }
        if (refusal->stop != PlanStop::NothingFits) {
            return *refusal;
        }
        const std::optional<ShrinkStep> step = NextShrink(ShrinkStateOf(*plan));
        // The ladder has fewer steps than this; a step the plan did not take
        // would otherwise come again and again.
        if (!step || steps.size() > 2 * kLadderHeights.size() + 16) {
            return *refusal;
        }
        steps.push_back(*step);
        TakeShrink(shrunk, *plan, source, *step);
    }
}

} // namespace

std::variant<FitPlan, PlanRefusal> PlanFit(const FitRequest& request, const SourceMedia& source) {
    if (request.shrink) {
        return Shrunk(request, source);
    }
    auto planned = PlanAsAsked(request, source);
    if (auto* refusal = std::get_if<PlanRefusal>(&planned);
        refusal != nullptr && refusal->stop == PlanStop::NothingFits) {
        auto shrunk = Shrunk(request, source);
        if (const auto* plan = std::get_if<FitPlan>(&shrunk)) {
            refusal->shrinkWould = plan->shrunk;
        }
    }
    return planned;
}

PictureBudget PictureBudgetOf(const FitPlan& plan) {
    PictureBudget picture;
    picture.videoBitsPerSecond = plan.firstKbps * 1000;
    picture.width = plan.picture.width;
    picture.height = plan.picture.height;
    picture.framesPerSecond = plan.framesPerSecond;
    picture.seconds = plan.videoSeconds;
    for (const budget::Int128 rate : plan.streams.audioBitsPerSecond) {
        picture.audioBitsPerSecond += rate;
    }
    return picture;
}

FitPlan AtCandidate(const FitPlan& plan, const HeightCandidate& candidate) {
    FitPlan at = plan;
    at.heightCandidates.clear();
    at.filtersBeforeSize.clear();
    if (!candidate.sourceHeight) {
        at.scaledFrom = plan.picture;
        at.picture = {candidate.width, candidate.height};
        at.videoFilters = plan.filtersBeforeSize;
        at.videoFilters.push_back("scale=" + std::to_string(candidate.width) + ":" +
                                  std::to_string(candidate.height));
        at.videoFilters.push_back("setsar=1");
        at.videoFilters.push_back("format=yuv420p");
    }
    if (candidate.halvedRate) {
        at.framesPerSecond = candidate.framesPerSecond;
        at.constantFrameRate = true;
        at.videoFrames = at.framesPerSecond * at.videoSeconds;
        at.streams.framesPerSecond = at.framesPerSecond;
    }
    return at;
}

budget::StreamSet WithMeasuredAudio(const FitPlan& plan,
                                    const std::vector<std::int64_t>& encodedBytes) {
    budget::StreamSet streams = plan.streams;
    std::size_t next = 0;
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        if (plan.audio[i].choice == AudioChoice::Encode && next < encodedBytes.size()) {
            // Over the budget's span, the picture's (see PlanFit).
            streams.audioBitsPerSecond[i] =
                (Rational(encodedBytes[next++]) * Rational(8) / streams.durationSeconds).Ceil();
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

// Where the encoded audio's timestamps sit in its own file: the source's,
// moved this far on so that none is negative (Matroska holds none), and
// moved back by as much when the second pass reads them.
constexpr int kAudioAnchorSeconds = 1000;

// The source as an input: read from the cut's start for the cut's length
// (input seeking), unless the source seeks by decoding, whose cut is then
// made on the output's side (AppendOutputCut). `copyTimes` keeps the
// source's own timestamps, from which every stream's place is counted.
void AppendSource(std::vector<std::string>& command, const FitRequest& request, const FitPlan& plan,
                  bool copyTimes) {
    if (copyTimes) {
        Append(command, {"-copyts"});
    }
    if (!plan.seeksByDecoding) {
        if (plan.cutStartSeconds) {
            Append(command, {"-ss", SecondsText(*plan.cutStartSeconds)});
        }
        if (plan.cutSeconds) {
            Append(command, {"-t", SecondsText(*plan.cutSeconds)});
        }
    }
    Append(command, {"-i", FileArgument(request.source)});
}

// "-1.5", "3601.4": seconds with their sign, for -itsoffset and -output_ts_offset.
std::string SignedSecondsText(const Rational& seconds) {
    return seconds < Rational(0) ? "-" + SecondsText(-seconds) : SecondsText(seconds);
}

// A cut made on the output's side moves the output to start at 0 itself.
bool CutsOnOutput(const FitPlan& plan) {
    return plan.seeksByDecoding && (plan.cutStartSeconds || plan.cutSeconds);
}

// The cut of a source that seeks by decoding: in the source's timestamps
// with -copyts, else from its start. ffmpeg then counts the output's
// timestamps from the cut's start.
void AppendOutputCut(std::vector<std::string>& command, const FitPlan& plan, bool copyTimes) {
    if (!CutsOnOutput(plan)) {
        return;
    }
    const Rational start =
        copyTimes ? plan.originSeconds : plan.cutStartSeconds.value_or(Rational(0));
    if (start > Rational(0) && (copyTimes || plan.cutStartSeconds)) {
        Append(command, {"-ss", SecondsText(start)});
    }
    Append(command, {"-t", SecondsText(plan.cutSeconds.value_or(plan.durationSeconds))});
}

void AppendVideo(std::vector<std::string>& command, const FitRequest& request, const FitPlan& plan,
                 const JobPaths& paths, Int128 kbps, int pass) {
    const budget::VideoCodecFacts& codec = budget::FactsOf(plan.videoCodec);
    Append(command,
           {"-map", "0:v:0", "-c:v", std::string(codec.encoder), "-b:v", RateText(kbps * 1000)});
    if (codec.ffmpegPasses) {
        Append(command,
               {"-pass", std::to_string(pass), "-passlogfile", paths.passLogPrefix.string()});
    }
    const std::vector<std::string> options =
        codec.passOptions(pass, request.encoderPreset, kbps * 1000, paths.passLogPrefix);
    command.insert(command.end(), options.begin(), options.end());
    if (const Int128 interval = budget::KeyframeIntervalFrames(
            plan.videoCodec, plan.framesPerSecond, plan.videoSeconds);
        interval > 0) {
        Append(command, {"-g", budget::ToDecimalString(interval)});
    }
    Append(command, {"-pix_fmt", "yuv420p"});
    if (const std::string_view tag = budget::VideoTag(request.container, plan.videoCodec);
        !tag.empty()) {
        Append(command, {"-tag:v", std::string(tag)});
    }
    if (plan.constantFrameRate) {
        Append(command, {"-r", FrameRateText(plan.framesPerSecond), "-fps_mode", "cfr"});
    } else {
        // Every frame at its own time: in the source's time base, as the
        // default of 1/rate (a guess of the average for Matroska) would
        // round a variable rate's times together and drop frames.
        Append(command, {"-fps_mode", "passthrough"});
        if (!codec.rateFromTimeBase) {
            Append(command, {"-enc_time_base:v", "-1"});
        }
    }
    std::string filters;
    for (const std::string& filter : plan.videoFilters) {
        filters += (filters.empty() ? "" : ",") + filter;
    }
    if (!filters.empty()) {
        Append(command, {"-vf", filters});
    }
    command.insert(command.end(), plan.colorTags.begin(), plan.colorTags.end());
    if (!plan.keptFieldOrder.empty()) {
        // Field coding where the encoder has it (libx264 reads these flags);
        // without them the fields are coded as one progressive picture, and
        // players show the combing a deinterlacer would have taken out.
        Append(command, {"-flags", "+ildct+ilme", "-field_order", plan.keptFieldOrder});
    }
}

} // namespace

std::vector<std::string> AudioPassCommand(const FitRequest& request, const FitPlan& plan,
                                          const JobPaths& paths) {
    std::vector<std::string> command = Common(request);
    AppendSource(command, request, plan, true);
    AppendOutputCut(command, plan, true);
    Append(command, {"-vn", "-sn", "-dn", "-map_chapters", "-1"});
    int output = 0;
    for (const PlannedAudio& track : plan.audio) {
        if (track.choice != AudioChoice::Encode) {
            continue;
        }
        const std::string index = std::to_string(output++);
        Append(command, {"-map", "0:a:" + std::to_string(track.sourceAudioIndex), "-c:a:" + index,
                         track.encoder, "-b:a:" + index, RateText(track.bitsPerSecond)});
        if (track.channels != track.sourceChannels && track.channels > 0) {
            Append(command, {"-ac:a:" + index, std::to_string(track.channels)});
        }
    }
    Append(command, {"-output_ts_offset", std::to_string(kAudioAnchorSeconds), "-f", "matroska",
                     FileArgument(paths.encodedAudio)});
    return command;
}

std::vector<std::string> FirstPassCommand(const FitRequest& request, const FitPlan& plan,
                                          const JobPaths& paths) {
    std::vector<std::string> command = Common(request);
    AppendSource(command, request, plan, false);
    AppendOutputCut(command, plan, false);
    AppendVideo(command, request, plan, paths, plan.firstKbps, 1);
    Append(command, {"-an", "-sn", "-dn", "-f", "null", "-"});
    return command;
}

std::vector<std::string> SecondPassCommand(const FitRequest& request, const FitPlan& plan,
                                           const JobPaths& paths, Int128 videoKbps) {
    // Every stream keeps its place against the picture: the source's
    // timestamps and the encoded audio's (which hold the source's, anchored)
    // are read as they are, and the output is moved back to start where
    // the cut does.
    std::vector<std::string> command = Common(request);
    AppendSource(command, request, plan, true);
    if (plan.EncodesAudio()) {
        // Back to the source's timestamps; an output-side cut had counted
        // them from its start.
        Rational offset(-kAudioAnchorSeconds);
        if (CutsOnOutput(plan)) {
            offset += plan.originSeconds;
        }
        Append(command,
               {"-itsoffset", SignedSecondsText(offset), "-i", FileArgument(paths.encodedAudio)});
    }
    AppendOutputCut(command, plan, true);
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
    if (plan.muxer == "mp4") {
        // MP4 names a track by its handler: the title goes there, where
        // players look for it.
        for (std::size_t i = 0; i < plan.audio.size(); ++i) {
            if (!plan.audio[i].title.empty()) {
                Append(command, {"-metadata:s:a:" + std::to_string(i),
                                 "handler_name=" + plan.audio[i].title});
            }
        }
    }
    for (std::size_t i = 0; i < plan.subtitles.size(); ++i) {
        const PlannedSubtitle& subtitle = plan.subtitles[i];
        Append(command, {"-map", "0:" + std::to_string(subtitle.sourceIndex),
                         "-c:s:" + std::to_string(i), subtitle.encoder});
    }
    if (plan.subtitles.empty()) {
        Append(command, {"-sn"});
    }
    Append(command, {"-dn", "-map_chapters", plan.keepsChapters ? "0" : "-1",
                     "-max_muxing_queue_size", "4096"});
    if (plan.originSeconds != Rational(0) && !CutsOnOutput(plan)) {
        Append(command, {"-output_ts_offset", SignedSecondsText(-plan.originSeconds)});
    }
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
