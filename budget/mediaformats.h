#pragma once

// The one table of what each container and video codec is: its extension,
// ffmpeg's muxer and encoder, the codecs a container holds, the audio it gets
// by default, and each encoder's two-pass options. The plan, the printed
// commands, the overhead models, the windows and the benchmark ask it; none
// keeps a list of its own. Adding a codec is one entry here.

#include "containermodel.h"

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::budget {

enum class VideoCodec { H264, Hevc, Av1, Vp9 };

// The preset words a user gives, from fastest to slowest, as libx264 names
// them; every encoder maps them onto its own speed settings.
inline constexpr std::array<std::string_view, 9> kEncoderPresets{
    "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};
inline constexpr std::string_view kDefaultPreset = "medium";

struct VideoCodecFacts {
    VideoCodec codec;
    std::string_view name;    // as ffprobe names the stream's codec, and --codec: "h264"
    std::string_view label;   // for people: "H.264"
    std::string_view encoder; // ffmpeg's: "libx264"
    // Its rate control takes the frame rate from the time base (libvpx): the
    // time base must stay 1/rate, or a stream timed in milliseconds is
    // budgeted as 1000 frames a second and comes out at a fifth of its rate.
    bool rateFromTimeBase;
    // ffmpeg's -pass and -passlogfile drive its two passes. An encoder that
    // takes its passes in options of its own (libx265) gets them from
    // passOptions, and neither word, which would only make ffmpeg write and
    // read an empty log of its own.
    bool ffmpegPasses;
    // The encoder's options for pass 1 or 2 at a preset word and the video
    // rate asked (-b:v), beside -b:v (and -pass and -passlogfile where
    // ffmpegPasses); pass 0 is a single pass with the second's rate control
    // and no statistics, as a short sample is encoded. `passLog` is the prefix of every file the
    // passes write: it names files beginning with it only.
    std::vector<std::string> (*passOptions)(int pass, std::string_view preset,
                                            Int128 videoBitsPerSecond,
                                            const std::filesystem::path& passLog);
    // The sample entry an MP4 names the stream by, where players need one
    // other than ffmpeg's default: Apple's players show HEVC only as "hvc1".
    std::string_view sampleEntryTag;
    // The longest a keyframe's group may last, in seconds, for an encoder
    // whose rate control misses its rate in a long one, or in one that is
    // the whole clip (libaom); 0 leaves the keyframes to the encoder.
    int keyframeSeconds = 0;
};

struct ContainerFacts {
    Container container;
    // Its word for --container is its overhead model's name (ModelOf).
    std::string_view label;                          // for people: "MP4 video"
    std::span<const std::string_view> extensions;    // with the dot; the first is written
    std::string_view muxer;                          // ffmpeg's -f
    std::span<const VideoCodec> videoCodecs;         // the first is the default
    std::string_view audioEncoder;                   // ffmpeg's encoder for a re-encoded track
    std::string_view audioCodec;                     // what that encoder writes
    Int128 audioBitsPerSecond;                       // a re-encoded track's rate by default
    std::span<const std::string_view> copyableAudio; // held as they are, as ffmpeg 5.1 muxes them
    bool variableFrameRate;                          // holds each frame's own time
    bool namesSampleEntries;                         // ISO media: takes a codec's sampleEntryTag
    bool holdsChapters;                              // keeps the source's chapters
};

// Every container a file can be written in, in the order a front end offers them.
[[nodiscard]] std::span<const ContainerFacts> Containers();
// Precondition: `container` is not Container::None.
[[nodiscard]] const ContainerFacts& FactsOf(Container container);
[[nodiscard]] const VideoCodecFacts& FactsOf(VideoCodec codec);
[[nodiscard]] std::span<const VideoCodecFacts> VideoCodecs();

// The container an output name asks for, from its extension (any case).
[[nodiscard]] std::optional<Container> ContainerOfName(const std::filesystem::path& name);
// The container's own extension for `name`: a known extension is replaced,
// anything else kept and the extension added ("clip" -> "clip.mp4").
[[nodiscard]] std::filesystem::path WithExtension(const std::filesystem::path& name,
                                                  Container container);

// Whether a container holds an audio codec as it is (Container::None, a bare
// budget of the streams, holds anything), and a video codec.
[[nodiscard]] bool HoldsAudio(Container container, std::string_view audioCodec);
[[nodiscard]] bool HoldsVideo(Container container, VideoCodec codec);
[[nodiscard]] VideoCodec DefaultVideoCodec(Container container);
// The codec whose `name` (--codec's word) this is.
[[nodiscard]] std::optional<VideoCodec> VideoCodecNamed(std::string_view name);
// The -tag:v a codec is written with in a container, or empty for ffmpeg's own.
[[nodiscard]] std::string_view VideoTag(Container container, VideoCodec codec);
// Why a container cannot hold a codec, in words ("WebM video holds VP9 or
// AV1 only: not HEVC"), or empty when it can.
[[nodiscard]] std::string VideoRefusal(Container container, VideoCodec codec);

// The -g a codec's two passes get for `seconds` of picture at
// `framesPerSecond`, or 0 when the encoder chooses: the picture in groups of
// one length, at least two and none longer than its keyframeSeconds, and
// never closer than kDefaultKeyframeSpacing, which the container models
// count keyframes by.
[[nodiscard]] Int128 KeyframeIntervalFrames(VideoCodec codec, const Rational& framesPerSecond,
                                            const Rational& seconds);

// Whether a preset word is one of kEncoderPresets.
[[nodiscard]] bool IsPresetWord(std::string_view preset);

} // namespace quillmere::budget
