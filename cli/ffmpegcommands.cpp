/*
 * Builds the two ffmpeg command lines for a two-pass encode at a given video rate, with INPUT and
 * OUTPUT as placeholders. The first pass drops audio and writes to the null muxer. The second pass
 * maps each audio track at its budgeted rate and writes the container with its muxer and first
 * extension. The codec and its options are the container's default video codec.
 */
#include "ffmpegcommands.h"

#include "mediaformats.h"

namespace quillmere::cli {
namespace {

// The same pass-log name goes into both passes, so the second pass finds what the first one
// logged.
constexpr const char* kPassLog = "OUTPUT-2pass";

// The rate reaches passOptions in bit/s and -b:v in kbit/s: 2500 gives 2500000 and "-b:v 2500k".
// The -pass and -passlogfile words are added only when the codec uses ffmpegPasses.
std::string VideoWords(const budget::VideoCodecFacts& codec, std::int64_t videoKbps, int pass) {
    std::string words = " -map 0:v:0 -c:v " + std::string(codec.encoder);
    for (const std::string& option :
         codec.passOptions(pass, budget::kDefaultPreset, videoKbps * 1000, kPassLog)) {
        words += " " + option;
    }
    words += " -b:v " + std::to_string(videoKbps) + "k";
    return codec.ffmpegPasses
               ? words + " -pass " + std::to_string(pass) + " -passlogfile " + kPassLog
               : words;
}

} // namespace

std::optional<std::string> FfmpegCannotWrite(budget::Container container) {
    // Without a container there is no muxer to write and no overhead was budgeted, so the commands
    // are refused.
    if (container == budget::Container::None) {
        return "give --container: the commands write a container, and its overhead must be "
               "counted";
    }
    return std::nullopt;
}

std::vector<std::string> FfmpegCommands(const budget::StreamSet& streams, std::int64_t videoKbps) {
    const budget::ContainerFacts& container = budget::FactsOf(streams.container);
    const budget::VideoCodecFacts& codec =
        budget::FactsOf(budget::DefaultVideoCodec(streams.container));
    std::string audio;
    const std::vector<budget::Int128>& tracks = streams.audioBitsPerSecond;
    if (tracks.empty()) {
        audio = " -an";
    } else {
        // Audio streams 0 to n-1 are mapped in order; all of them share one encoder, and each gets
        // its own -b:a:i rate.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -map 0:a:" + std::to_string(i);
        }
        audio += " -c:a " + std::string(container.audioEncoder);
        // In bit/s: what was budgeted, to the bit.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -b:a:" + std::to_string(i) + " " + budget::ToDecimalString(tracks[i]);
        }
    }
    // The first pass discards its output and needs no audio; only the second pass writes a file.
    return {"ffmpeg -y -i INPUT" + VideoWords(codec, videoKbps, 1) + " -an -f null /dev/null",
            "ffmpeg -y -i INPUT" + VideoWords(codec, videoKbps, 2) + audio + " -f " +
                std::string(container.muxer) + " OUTPUT" +
                std::string(container.extensions.front())};
}

} // namespace quillmere::cli
