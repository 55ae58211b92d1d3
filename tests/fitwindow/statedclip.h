#pragma once

// A clip's facts as ffprobe states them, without a file: for the form's tests,
// which read no clip.

#include "sourcemedia.h"

#include <cstdint>
#include <string>
#include <utility>

namespace quillmere::fitwindow::fixtures {

// A 20 s 960x540 H.264 clip at 30 fps with one 128 kbit/s AAC track, at
// `path`: 100 MB by default, well over the usual upload targets.
inline fit::SourceMedia StatedClip(std::string path = "/videos/clip.mp4",
                                   std::int64_t fileBytes = 100'000'000) {
    fit::SourceMedia media;
    media.path = std::move(path);
    media.formatName = "mov,mp4,m4a,3gp,3g2,mj2";
    media.fileBytes = fileBytes;
    media.durationSeconds = budget::Rational(20);
    media.video.codec = "h264";
    media.video.width = 960;
    media.video.height = 540;
    media.video.averageFrameRate = budget::Rational(30);
    media.video.durationSeconds = budget::Rational(20);
    media.video.frames = 600;
    media.video.bytes = fileBytes - 320'000;
    fit::AudioStreamFacts audio;
    audio.index = 1;
    audio.codec = "aac";
    audio.sampleRate = 48000;
    audio.channels = 2;
    audio.packets = 938;
    audio.bytes = 320'000;
    audio.durationSeconds = budget::Rational(20);
    audio.bitsPerSecond = budget::Rational(128000);
    media.audio.push_back(audio);
    return media;
}

} // namespace quillmere::fitwindow::fixtures
