#include "mediaformats.h"

#include <algorithm>
#include <cctype>

namespace quillmere::budget {
namespace {

std::vector<std::string> X264Options(int pass, std::string_view preset, Int128 videoBitsPerSecond,
                                     const std::filesystem::path& /*passLog*/) {
    // ratetol=0.1 holds the second pass to its rate from the start, and a
    // VBV in the second pass (-maxrate 1.45x the rate, -bufsize 2x) keeps a
    // hard stretch from spending ahead of the plan. Measured by fit_bench at
    // medium: ratetol=0.1 alone put 720p noise 2.4 % to 3.9 % over its rate
    // (the default ratetol, up to +2.8 % on 360p mandelbrot); the VBV alone
    // came out between -2.4 % and +1.0 %; both together between -1.8 % and
    // -0.2 %. A single pass (a sample) has no VBV: without a first pass to
    // plan by, its buffer starved a short sample's first keyframe, and a 1 s
    // sample of 360p mandelbrot came out at 0.81 of its rate and SSIM 0.833,
    // against 0.98 and 0.873 without.
    std::vector<std::string> options{"-preset", std::string(preset), "-x264-params", "ratetol=0.1"};
    if (pass == 2) {
        options.insert(options.end(), {"-maxrate", ToDecimalString(videoBitsPerSecond * 145 / 100),
                                       "-bufsize", ToDecimalString(videoBitsPerSecond * 2)});
    }
    return options;
}

// An encoder's speed setting for a preset word, from `speeds` (one per
// kEncoderPresets word), or `unknown` for a word it does not know.
int SpeedOf(std::string_view preset, const std::array<int, kEncoderPresets.size()>& speeds,
            int unknown) {
    const auto* found = std::find(kEncoderPresets.begin(), kEncoderPresets.end(), preset);
    return found == kEncoderPresets.end()
               ? unknown
               : speeds[static_cast<std::size_t>(found - kEncoderPresets.begin())];
}

// A value inside ffmpeg's "key=value:key=value" option lists (-x265-params),
// which it reads with av_get_token: a backslash keeps the next character as
// it is, so a path holding ':' or '=' stays one value.
std::string ListValue(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (std::string_view("\\':= \t\r\n").find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::vector<std::string> X265Options(int pass, std::string_view preset,
                                     Int128 /*videoBitsPerSecond*/,
                                     const std::filesystem::path& passLog) {
    // libx265 in ffmpeg 5.1 takes no -pass: its passes and their statistics
    // file (and the ".cutree" file beside it) are x265's own parameters.
    // log-level=error keeps x265's banner out of the encoder's words;
    // info=0 leaves out the SEI that lists every x265 option, 2.4 KB of a
    // 40 kB file that no player shows.
    if (pass == 0) {
        return {"-preset", std::string(preset), "-x265-params", "log-level=error:info=0"};
    }
    return {"-preset", std::string(preset), "-x265-params",
            "pass=" + std::to_string(pass) + ":stats=" + ListValue(passLog.string() + "-0.log") +
                ":log-level=error:info=0"};
}

std::vector<std::string> AomOptions(int pass, std::string_view preset,
                                    Int128 /*videoBitsPerSecond*/,
                                    const std::filesystem::path& /*passLog*/) {
    // libaom's good-quality -cpu-used runs from 0 (slowest) to 6. Measured on
    // a 2 s noisy 320x180 clip at 200k: the second pass took 11.6 s at 4,
    // 7.2 s at 5 and 3.9 s at 6, so medium is 5. The first pass takes about
    // a second at any speed. -undershoot-pct 0 keeps the second pass from
    // spending less than asked: 169k of 200k by default, 197k with it.
    static constexpr std::array<int, kEncoderPresets.size()> kSpeeds{6, 6, 6, 6, 6, 5, 4, 3, 2};
    const int speed = SpeedOf(preset, kSpeeds, 5);
    return {"-cpu-used", std::to_string(pass == 1 ? 6 : speed), "-row-mt", "1", "-undershoot-pct",
            "0"};
}

std::vector<std::string> Vp9Options(int pass, std::string_view preset,
                                    Int128 /*videoBitsPerSecond*/,
                                    const std::filesystem::path& /*passLog*/) {
    // The first pass is quick whatever the preset, as its statistics do not
    // need the slow tools. -undershoot-pct 0 keeps the second pass from
    // spending less than asked: a 6 s noisy 640x360 clip at 700k came out at
    // 0.990 of its rate by default, and at 1.0003 with it. libvpx's -cpu-used
    // for the preset words (2 for a word it does not know).
    static constexpr std::array<int, kEncoderPresets.size()> kSpeeds{5, 5, 5, 4, 3, 2, 1, 1, 0};
    const int speed = SpeedOf(preset, kSpeeds, 2);
    return {"-deadline",       "good",
            "-cpu-used",       std::to_string(pass == 1 ? std::max(speed, 4) : speed),
            "-row-mt",         "1",
            "-undershoot-pct", "0"};
}

// AV1 is libaom-av1: libsvtav1 in ffmpeg 5.1 (SVT-AV1 1.4.1) writes an empty
// pass log, so it has one pass only, and on a 2 s clip asked for 200k it made
// 51k. libaom (3.6) overspends early in a keyframe's group and pays it back
// later in the group; left to itself it makes a whole clip one group, so a
// short clip ends before the payback. Its stream against the rate asked, at
// medium, left to itself: 2 s 480x270 clips 125 % and 149 %, 4 s ones 105 % to
// 138 %, 8 s 640x360 ones 112 % and 117 %, 20 s 480x270 ones 99 % and 109 %
// (the first at 145 % of the rate in its first 4 s and 70 % in its last). In
// groups of at most 5 s, and at least two: 96 % and 103 % at 2 s, 99.5 % to
// 101.2 % at 4 s, 107 % and 108 % at 8 s, 100.2 % and 102.0 % at 20 s; at the
// same size the same SSIM or better on zooming detail and on graphics, 0.007
// less on noise (4 s). Groups of at most 2 s came closer at 8 s (94 % and
// 105 %) but cost a 20 s graphics clip 0.0007 of SSIM at the same size; an
// uneven split of a 4 s clip (3 s and 1 s) still came out 114 % to 122 %. The
// first pass is the same whatever its -b:v or -g: one first pass serves every
// try.
constexpr std::array kVideoCodecs{
    VideoCodecFacts{VideoCodec::H264, "h264", "H.264", "libx264", false, true, X264Options, ""},
    VideoCodecFacts{VideoCodec::Hevc, "hevc", "HEVC", "libx265", false, false, X265Options, "hvc1"},
    VideoCodecFacts{VideoCodec::Av1, "av1", "AV1", "libaom-av1", true, true, AomOptions, "", 5},
    VideoCodecFacts{VideoCodec::Vp9, "vp9", "VP9", "libvpx-vp9", true, true, Vp9Options, ""},
};

// What each container holds, as ffmpeg 5.1 muxes it and players play it.
// MP4 and Matroska hold all four (each has its ISO or Matroska codec
// mapping, and browsers play AV1 and VP9 in MP4). WebM holds VP9 and AV1
// only (its muxer refuses the rest). AVI holds H.264 only: ffmpeg would
// write the others under made-up FourCCs that players do not agree on. The
// transport stream holds H.264 and HEVC, the two with a stream type of
// their own; ffmpeg 5.1 would write AV1 or VP9 as private data no player
// reads.
constexpr std::array kAllVideo{VideoCodec::H264, VideoCodec::Hevc, VideoCodec::Av1,
                               VideoCodec::Vp9};
constexpr std::array kWebmVideo{VideoCodec::Vp9, VideoCodec::Av1};
constexpr std::array kAviVideo{VideoCodec::H264};
constexpr std::array kTsVideo{VideoCodec::H264, VideoCodec::Hevc};

constexpr std::array<std::string_view, 2> kMp4Names{".mp4", ".m4v"};
constexpr std::array<std::string_view, 1> kMkvNames{".mkv"};
constexpr std::array<std::string_view, 1> kWebmNames{".webm"};
constexpr std::array<std::string_view, 1> kAviNames{".avi"};
constexpr std::array<std::string_view, 3> kTsNames{".ts", ".mts", ".m2ts"};

constexpr std::array<std::string_view, 6> kMp4Audio{"aac", "mp3", "ac3", "eac3", "opus", "alac"};
constexpr std::array<std::string_view, 13> kMkvAudio{
    "aac",  "mp3", "mp2",    "ac3",  "eac3",      "opus",     "vorbis",
    "flac", "dts", "truehd", "alac", "pcm_s16le", "pcm_s24le"};
constexpr std::array<std::string_view, 2> kWebmAudio{"opus", "vorbis"};
constexpr std::array<std::string_view, 5> kAviAudio{"mp3", "mp2", "ac3", "pcm_s16le", "pcm_u8"};
constexpr std::array<std::string_view, 7> kTsAudio{"aac",  "mp3", "mp2", "ac3",
                                                   "eac3", "dts", "opus"};

// AVI keeps one constant frame rate; the others keep each frame's time. AVI
// and MPEG-TS have no chapters.
constexpr std::array kContainers{
    ContainerFacts{Container::Mp4, "MP4 video", kMp4Names, "mp4", kAllVideo, "aac", "aac", 128000,
                   kMp4Audio, true, true, true},
    ContainerFacts{Container::Mkv, "Matroska video", kMkvNames, "matroska", kAllVideo, "aac", "aac",
                   128000, kMkvAudio, true, false, true},
    ContainerFacts{Container::Webm, "WebM video", kWebmNames, "webm", kWebmVideo, "libopus", "opus",
                   96000, kWebmAudio, true, false, true},
    ContainerFacts{Container::Avi, "AVI video", kAviNames, "avi", kAviVideo, "libmp3lame", "mp3",
                   128000, kAviAudio, false, false, false},
    ContainerFacts{Container::MpegTs, "MPEG transport stream", kTsNames, "mpegts", kTsVideo, "aac",
                   "aac", 128000, kTsAudio, true, false, false},
};

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::span<const ContainerFacts> Containers() {
    return kContainers;
}

std::span<const VideoCodecFacts> VideoCodecs() {
    return kVideoCodecs;
}

const ContainerFacts& FactsOf(Container container) {
    for (const ContainerFacts& facts : kContainers) {
        if (facts.container == container) {
            return facts;
        }
    }
    return kContainers.front();
}

const VideoCodecFacts& FactsOf(VideoCodec codec) {
    for (const VideoCodecFacts& facts : kVideoCodecs) {
        if (facts.codec == codec) {
            return facts;
        }
    }
    return kVideoCodecs.front();
}

std::optional<Container> ContainerOfName(const std::filesystem::path& name) {
    const std::string extension = Lowered(name.extension().string());
    for (const ContainerFacts& facts : kContainers) {
        if (std::find(facts.extensions.begin(), facts.extensions.end(), extension) !=
            facts.extensions.end()) {
            return facts.container;
        }
    }
    return std::nullopt;
}

std::filesystem::path WithExtension(const std::filesystem::path& name, Container container) {
    std::filesystem::path result = name;
    const std::string written(FactsOf(container).extensions.front());
    if (ContainerOfName(name)) {
        result.replace_extension(written);
    } else {
        result += written;
    }
    return result;
}

bool HoldsAudio(Container container, std::string_view audioCodec) {
    if (container == Container::None) {
        return true;
    }
    const std::span<const std::string_view> codecs = FactsOf(container).copyableAudio;
    return std::find(codecs.begin(), codecs.end(), audioCodec) != codecs.end();
}

bool HoldsVideo(Container container, VideoCodec codec) {
    if (container == Container::None) {
        return true;
    }
    const std::span<const VideoCodec> codecs = FactsOf(container).videoCodecs;
    return std::find(codecs.begin(), codecs.end(), codec) != codecs.end();
}

VideoCodec DefaultVideoCodec(Container container) {
    return container == Container::None ? VideoCodec::H264 : FactsOf(container).videoCodecs.front();
}

std::optional<VideoCodec> VideoCodecNamed(std::string_view name) {
    for (const VideoCodecFacts& facts : kVideoCodecs) {
        if (facts.name == name) {
            return facts.codec;
        }
    }
    return std::nullopt;
}

std::string_view VideoTag(Container container, VideoCodec codec) {
    return container != Container::None && FactsOf(container).namesSampleEntries
               ? FactsOf(codec).sampleEntryTag
               : std::string_view();
}

std::string VideoRefusal(Container container, VideoCodec codec) {
    if (HoldsVideo(container, codec)) {
        return {};
    }
    const ContainerFacts& facts = FactsOf(container);
    std::string held;
    for (std::size_t i = 0; i < facts.videoCodecs.size(); ++i) {
        held += std::string(i == 0                              ? ""
                            : i + 1 == facts.videoCodecs.size() ? " or "
                                                                : ", ") +
                std::string(FactsOf(facts.videoCodecs[i]).label);
    }
    return std::string(facts.label) + " holds " + held + " only: not " +
           std::string(FactsOf(codec).label);
}

Int128 KeyframeIntervalFrames(VideoCodec codec, const Rational& framesPerSecond,
                              const Rational& seconds) {
    const int longest = FactsOf(codec).keyframeSeconds;
    if (longest <= 0 || framesPerSecond <= Rational(0) || seconds <= Rational(0)) {
        return 0;
    }
    // Groups of one length, none longer than `longest` and at least two, so
    // that no short group is left at the end (101 frames in 50, 50 and 1).
    const Int128 frames = (framesPerSecond * seconds).Ceil();
    const Int128 groups =
        std::max<Int128>(2, Rational(frames, (framesPerSecond * Rational(longest)).Ceil()).Ceil());
    return std::max(Rational(frames, groups).Ceil(), kDefaultKeyframeSpacing);
}

bool IsPresetWord(std::string_view preset) {
    return std::find(kEncoderPresets.begin(), kEncoderPresets.end(), preset) !=
           kEncoderPresets.end();
}

} // namespace quillmere::budget
