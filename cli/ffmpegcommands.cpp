#include "ffmpegcommands.h"

#include <array>

namespace quillmere::cli {
namespace {

// How ffmpeg writes a container: its file extension, its muxer's name for -f,
// and an audio encoder the container can hold.
struct Muxer {
    budget::Container container;
    const char* extension;
    const char* format;
    const char* audioCodec;
};

constexpr std::array kMuxers{
    Muxer{budget::Container::Mp4, "mp4", "mp4", "aac"},
    Muxer{budget::Container::Mkv, "mkv", "matroska", "aac"},
    Muxer{budget::Container::Avi, "avi", "avi", "libmp3lame"},
    Muxer{budget::Container::MpegTs, "ts", "mpegts", "aac"},
};

const Muxer* MuxerOf(budget::Container container) {
    for (const Muxer& muxer : kMuxers) {
        if (muxer.container == container) {
            return &muxer;
        }
    }
    return nullptr;
}

constexpr const char* kPassLog = " -passlogfile OUTPUT-2pass";

} // namespace

std::optional<std::string> FfmpegCannotWrite(budget::Container container) {
    if (container == budget::Container::Webm) {
        return "the commands use libx264, and webm cannot hold H.264: choose another container";
    }
    if (MuxerOf(container) == nullptr) {
        return "give --container: the commands write a container, and its overhead must be "
               "counted";
    }
    return std::nullopt;
}

std::vector<std::string> FfmpegCommands(const budget::StreamSet& streams, std::int64_t videoKbps) {
    const Muxer& muxer = *MuxerOf(streams.container);
    // ratetol=0.1 holds the second pass to its rate, as the fit job's does
    // (fit/fitplan.cpp has the figures).
    const std::string video = " -map 0:v:0 -c:v libx264 -x264-params ratetol=0.1 -b:v " +
                              std::to_string(videoKbps) + "k -pass ";
    std::string audio;
    const std::vector<budget::Int128>& tracks = streams.audioBitsPerSecond;
    if (tracks.empty()) {
        audio = " -an";
    } else {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -map 0:a:" + std::to_string(i);
        }
        audio += " -c:a " + std::string(muxer.audioCodec);
        // In bit/s: what was budgeted, to the bit.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -b:a:" + std::to_string(i) + " " + budget::ToDecimalString(tracks[i]);
        }
    }
    return {"ffmpeg -y -i INPUT" + video + "1" + kPassLog + " -an -f null /dev/null",
            "ffmpeg -y -i INPUT" + video + "2" + kPassLog + audio + " -f " + muxer.format +
                " OUTPUT." + muxer.extension};
}

} // namespace quillmere::cli
