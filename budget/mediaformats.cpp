#include "mediaformats.h"

#include <algorithm>
#include <cctype>

namespace quillmere::budget {
namespace {

std::vector<std::string> X264Options(int pass, std::string_view preset, Int128 videoBitsPerSecond) {
    // ratetol=0.1 holds the second pass to its rate from the start, and a
    // VBV in the second pass (-maxrate 1.45x the rate, -bufsize 2x) keeps a
    // hard stretch from spending ahead of the plan. Measured by fit_bench at
    // medium: ratetol=0.1 alone put 720p noise 2.4 % to 3.9 % over its rate
    // (the default ratetol, up to +2.8 % on 360p mandelbrot); the VBV alone
    // came out between -2.4 % and +1.0 %; both together between -1.8 % and
    // -0.2 %.
    std::vector<std::string> options{"-preset", std::string(preset), "-x264-params", "ratetol=0.1"};
    if (pass == 2) {
        options.insert(options.end(), {"-maxrate", ToDecimalString(videoBitsPerSecond * 145 / 100),
                                       "-bufsize", ToDecimalString(videoBitsPerSecond * 2)});
    }
    return options;
}

// libvpx's -cpu-used for the preset words (2 for a word it does not know).
int Vp9Speed(std::string_view preset) {
    static constexpr std::array<int, kEncoderPresets.size()> kSpeeds{5, 5, 5, 4, 3, 2, 1, 1, 0};
    const auto* found = std::find(kEncoderPresets.begin(), kEncoderPresets.end(), preset);
    return found == kEncoderPresets.end()
               ? 2
               : kSpeeds[static_cast<std::size_t>(found - kEncoderPresets.begin())];
}

std::vector<std::string> Vp9Options(int pass, std::string_view preset,
                                    Int128 /*videoBitsPerSecond*/) {
    // The first pass is quick whatever the preset, as its statistics do not
    // need the slow tools. -undershoot-pct 0 keeps the second pass from
    // spending less than asked: a 6 s noisy 640x360 clip at 700k came out at
    // 0.990 of its rate by default, and at 1.0003 with it.
    const int speed = Vp9Speed(preset);
    return {"-deadline",       "good",
            "-cpu-used",       std::to_string(pass == 1 ? std::max(speed, 4) : speed),
            "-row-mt",         "1",
            "-undershoot-pct", "0"};
}

constexpr std::array kVideoCodecs{
    VideoCodecFacts{VideoCodec::H264, "h264", "H.264", "libx264", false, X264Options},
    VideoCodecFacts{VideoCodec::Vp9, "vp9", "VP9", "libvpx-vp9", true, Vp9Options},
};

constexpr std::array<VideoCodec, 1> kH264{VideoCodec::H264};
constexpr std::array<VideoCodec, 1> kVp9{VideoCodec::Vp9};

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

// AVI keeps one constant frame rate; the others keep each frame's time.
constexpr std::array kContainers{
    ContainerFacts{Container::Mp4, "MP4 video", kMp4Names, "mp4", kH264, "aac", "aac", 128000,
                   kMp4Audio, true},
    ContainerFacts{Container::Mkv, "Matroska video", kMkvNames, "matroska", kH264, "aac", "aac",
                   128000, kMkvAudio, true},
    ContainerFacts{Container::Webm, "WebM video", kWebmNames, "webm", kVp9, "libopus", "opus",
                   96000, kWebmAudio, true},
    ContainerFacts{Container::Avi, "AVI video", kAviNames, "avi", kH264, "libmp3lame", "mp3",
                   128000, kAviAudio, false},
    ContainerFacts{Container::MpegTs, "MPEG transport stream", kTsNames, "mpegts", kH264, "aac",
                   "aac", 128000, kTsAudio, true},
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

bool IsPresetWord(std::string_view preset) {
    return std::find(kEncoderPresets.begin(), kEncoderPresets.end(), preset) !=
           kEncoderPresets.end();
}

} // namespace quillmere::budget
