#include "ffmpegcommands.h"

namespace quillmere::cli {
namespace {

// ffmpeg's rate options read "128k" as 128000 and a bare number as bit/s.
std::string RateOption(budget::Int128 bitsPerSecond) {
    if (bitsPerSecond % 1000 == 0) {
        return budget::ToDecimalString(bitsPerSecond / 1000) + "k";
    }
    return budget::ToDecimalString(bitsPerSecond);
}

} // namespace

std::optional<std::string> FfmpegCannotWrite(budget::Container container) {
    if (container == budget::Container::Webm) {
        return "the commands use libx264, and webm cannot hold H.264: choose another container";
    }
    return std::nullopt;
}

std::vector<std::string> FfmpegCommands(const budget::StreamSet& streams, std::int64_t videoKbps) {
    using budget::Container;
    const Container container = streams.container;
    const char* extension = container == Container::Mkv      ? "mkv"
                            : container == Container::Avi    ? "avi"
                            : container == Container::MpegTs ? "ts"
                                                             : "mp4";
    const std::string rate = std::to_string(videoKbps) + "k";
    std::string audio;
    const std::vector<budget::Int128>& tracks = streams.audioBitsPerSecond;
    if (tracks.empty()) {
        audio = " -an";
    } else {
        audio = " -map 0:v:0";
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -map 0:a:" + std::to_string(i);
        }
        audio += " -c:a aac";
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            audio += " -b:a:" + std::to_string(i) + " " + RateOption(tracks[i]);
        }
    }
    return {"ffmpeg -y -i INPUT -c:v libx264 -b:v " + rate + " -pass 1 -an -f null /dev/null",
            "ffmpeg -i INPUT -c:v libx264 -b:v " + rate + " -pass 2" + audio + " OUTPUT." +
                extension};
}

} // namespace quillmere::cli
