#include "leastrates.h"

#include "targetbudget.h"

#include <algorithm>
#include <array>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

struct AudioFloor {
    int sampleRate;
    Int128 mono;   // bit/s
    Int128 stereo; // bit/s
};

// ffmpeg 5.1's aac asked for 1k and for 6k, 10 s of a 330 Hz tone and of
// pink noise, by the packets' bytes: the higher of the two, rounded up to
// 100 bit/s (the tone's, each time). Asked 16k, a 48 kHz mono track still
// came out at 16.9k; from 24k it keeps to the rate asked.
constexpr std::array<AudioFloor, 5> kAacFloors{{{8000, 6300, 9200},
                                                {16000, 8600, 13300},
                                                {22050, 10700, 16100},
                                                {44100, 15100, 23200},
                                                {48000, 15600, 23500}}};

// libmp3lame holds MPEG-1's least rate of 32k from 32 kHz up, MPEG-2's 8k
// below (measured: 32.1k and 8.1k asked for 8k).
constexpr Int128 kMp3FloorHigh = 32100;
constexpr Int128 kMp3FloorLow = 8100;

// libopus keeps under the rate asked, mono or stereo (asked 6k: 4.5k at
// every rate measured; asked 1k: 4.4k), so its floor is the least the
// front ends ask.
constexpr Int128 kLeastAskedBitsPerSecond = 6000;

Int128 AacFloor(int channels, int sampleRate) {
    // The row of the sample rate, or of the next one measured above it; above
    // 48 kHz the floor grows with the rate, as it does below.
    const auto* row =
        std::find_if(kAacFloors.begin(), kAacFloors.end(),
                     [&](const AudioFloor& floor) { return floor.sampleRate >= sampleRate; });
    const AudioFloor& floor = row == kAacFloors.end() ? kAacFloors.back() : *row;
    Int128 bits = channels == 1 ? floor.mono : floor.stereo;
    if (row == kAacFloors.end()) {
        bits = (Rational(bits) * Rational(sampleRate, floor.sampleRate)).Ceil();
    }
    return bits;
}

} // namespace

Int128 AudioFloorBitsPerSecond(std::string_view encoder, int channels, int sampleRate) {
    if (encoder == "aac") {
        return AacFloor(channels, sampleRate);
    }
    if (encoder == "libmp3lame") {
        return sampleRate >= 32000 ? kMp3FloorHigh : kMp3FloorLow;
    }
    return 0; // libopus, and what is not measured: the rate asked
}

Int128 AudioBitsPerSecondWritten(std::string_view encoder, int channels, int sampleRate,
                                 Int128 askedBitsPerSecond) {
    return std::max(askedBitsPerSecond, AudioFloorBitsPerSecond(encoder, channels, sampleRate));
}

Int128 LeastAudioBitsPerSecond(std::string_view encoder, int channels, int sampleRate) {
    const Int128 floor = AudioFloorBitsPerSecond(encoder, channels, sampleRate);
    return std::max(kLeastAskedBitsPerSecond, floor / 1000 * 1000);
}

Int128 LeastVideoKbps(budget::VideoCodec codec, int width, int height,
                      const Rational& framesPerSecond) {
    const Rational pixels = Rational(std::max(width, 0)) * Rational(std::max(height, 0));
    // Bits a frame: a part of its own and a part for every pixel.
    Rational perFrame;
    if (codec == budget::VideoCodec::Vp9) {
        // libvpx-vp9 two-pass asked for 1k (testsrc2, 10 s at 30 frames/s,
        // -cpu-used 4): 24 kbit/s at 256x144, 88 kbit/s at 1280x720. It keeps
        // to no rate below that, whatever is asked; a tenth more for room.
        perFrame = (Rational(711) + pixels * Rational(241, 100000)) * Rational(11, 10);
    } else {
        // libx264's second pass refuses a rate below its "estimated minimum"
        // from the first pass's figures: testsrc2, mandelbrot and noise alike,
        // 10 s at medium, 7 kbit/s at 1280x720 and 30 frames/s, 3 at 15; 4
        // and 2 at 640x360; 3 and 2 at 256x144 (whole kbit/s, rounded down).
        // About 120 bits a frame and 1 for every 6,000 pixels; half as much
        // again for what the rounding hid and for harder pictures.
        perFrame = (Rational(120) + pixels * Rational(16, 100000)) * Rational(3, 2);
    }
    const Rational kbps = perFrame * framesPerSecond / Rational(1000);
    return std::max<Int128>(budget::kLeastVideoKbps, kbps.Ceil());
}

} // namespace quillmere::fit
