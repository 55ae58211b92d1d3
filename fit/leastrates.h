#pragma once

// The least the encoders really write, whatever rate is asked of them, and
// so the least rate worth asking. Below these a file is budgeted for bytes
// the encoder will not keep to (ffmpeg 5.1's aac writes 15.6 kbit/s for a
// 48 kHz mono track asked for 6k) or refused by the encoder itself (libx264:
// "requested bitrate is too low"). Measured with ffmpeg 5.1; the figures are
// in leastrates.cpp.

#include "mediaformats.h"
#include "rational.h"

#include <string_view>

namespace quillmere::fit {

// The least rate `encoder` ("aac", "libopus", "libmp3lame") writes for a
// track of `channels` at `sampleRate` Hz, however low the rate asked.
[[nodiscard]] budget::Int128 AudioFloorBitsPerSecond(std::string_view encoder, int channels,
                                                     int sampleRate);
// What a track asked for `askedBitsPerSecond` really takes: the asked rate,
// or the encoder's floor where that is above it.
[[nodiscard]] budget::Int128 AudioBitsPerSecondWritten(std::string_view encoder, int channels,
                                                       int sampleRate,
                                                       budget::Int128 askedBitsPerSecond);
// The least rate worth asking: the floor in whole kbit/s, rounded down (the
// encoder writes its floor all the same), and never below 6 kbit/s, the
// least the front ends take.
[[nodiscard]] budget::Int128 LeastAudioBitsPerSecond(std::string_view encoder, int channels,
                                                     int sampleRate);

// The least video rate the encoder keeps to for a picture of `width` x
// `height` at `framesPerSecond`, in whole kbit/s.
[[nodiscard]] budget::Int128 LeastVideoKbps(budget::VideoCodec codec, int width, int height,
                                            const budget::Rational& framesPerSecond);

} // namespace quillmere::fit
