#pragma once

// What a front end asks of the make-it-fit engine: this source, into that
// file, under that limit, with these choices. Every value is already read
// and checked by the front end; the plan checks them against the source.

#include "containermodel.h"
#include "mediaformats.h"
#include "rational.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

enum class AudioChoice {
    Encode, // re-encoded at `bitsPerSecond` in the container's usual codec
    Copy,   // kept as it is, budgeted at its measured size
    Drop    // left out
};

struct AudioTrackChoice {
    AudioChoice choice = AudioChoice::Encode;
    budget::Int128 bitsPerSecond = 0; // for Encode
};

// Tries a job makes at most when the user says nothing. (A re-encoded
// track's default rate is its container's, in budget/mediaformats.h; an
// Encode choice at rate 0 asks for it, halved for a mono track: see
// DefaultAudioRate in fitplan.h.)
inline constexpr int kDefaultTries = 6;

struct FitRequest {
    std::filesystem::path source;
    std::filesystem::path output;
    budget::Container container = budget::Container::Mp4;
    // The video codec; none is the container's default (budget::DefaultVideoCodec).
    std::optional<budget::VideoCodec> videoCodec;
    budget::Int128 limitBytes = 0;
    std::string limitName; // the named target, or the size as typed
    budget::Rational marginPercent;
    // One per audio track of the source; a single entry applies to every track.
    std::vector<AudioTrackChoice> audio;
    std::optional<budget::Rational> cutStartSeconds; // from this far into the source (-ss)
    std::optional<budget::Rational> cutSeconds;      // encode only this much (-t)
    std::optional<budget::Rational> framesPerSecond; // convert to this rate (-r)
    std::optional<int> scaleHeight;                  // encode at this height
    // --scale auto: the height, and a halved rate, chosen by sample encodes
    // at the budgeted rate (heightchoice.h); never with scaleHeight.
    bool scaleAuto = false;
    bool keepInterlaced = false;                 // no deinterlacing of an interlaced source
    std::optional<budget::Rational> fillPercent; // try to fill at least this share
    int tries = kDefaultTries;
    std::string encoderPreset{budget::kDefaultPreset}; // one of budget::kEncoderPresets
    bool replaceOutput = false;                        // an existing output may be replaced
    bool evenIfItFits = false; // plan an encode for a source within the limit too
    // A limit too small for the choices lowers the audio, the height and the
    // frame rate (fit/shrinkladder.h) until the file fits, instead of refusing.
    bool shrink = false;
    // Source audio tracks (by their place in the source) encoded in mono, as
    // a shrink chose.
    std::vector<std::size_t> monoTracks;
    std::string ffmpeg = "ffmpeg";
    std::string ffprobe = "ffprobe";
};

} // namespace quillmere::fit
