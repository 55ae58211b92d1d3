#pragma once

// The plan of an encode that must fit: what the output holds (duration,
// frames, picture size, audio tracks), its budget, the first video rate, and
// the ffmpeg command lines of every pass. Pure: it runs nothing, so every
// decision and every command line is tested without an encoder.

#include "fitrequest.h"
#include "heightchoice.h"
#include "mediaformats.h"
#include "picturewarning.h"
#include "sourcemedia.h"
#include "targetbudget.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere::fit {

struct PlannedAudio {
    int sourceAudioIndex = 0; // 0:a:N of the source
    AudioChoice choice = AudioChoice::Encode;
    std::string codec;                // the codec written: the source's for a copy
    std::string encoder;              // ffmpeg's encoder for Encode ("aac", "libopus")
    budget::Int128 bitsPerSecond = 0; // asked of the encoder, or measured for a copy
    // As budgeted: what the encoder really writes at the asked rate (its floor
    // may be above it: fit/leastrates.h).
    budget::Int128 budgetedBitsPerSecond = 0;
    int sampleRate = 0; // the source's, which the encoder keeps
    // Where the track lies against the picture in the output: its start
    // after the video's, and how long it lasts.
    budget::Rational startSeconds{0};
    budget::Rational durationSeconds{0};
    int channels = 0; // written: the source's, or a downmix (-ac)
    int sourceChannels = 0;
    std::string title; // the source's, which the output keeps
};

// A subtitle stream the output keeps: copied, or converted to a text format
// the container holds.
struct PlannedSubtitle {
    int sourceIndex = 0; // the stream's index in the source
    std::string codec;   // the source's
    std::string encoder; // "copy", "mov_text", "webvtt", "srt"
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct FitPlan {
    budget::Rational durationSeconds;                // of the output: its longest stream
    budget::Rational videoSeconds;                   // of its picture, which the try's check asks
    std::optional<budget::Rational> cutStartSeconds; // into the source
    std::optional<budget::Rational> cutSeconds;
    // The source's timestamp where the output starts: its start, plus the cut's.
    budget::Rational originSeconds;
    // The source is read from the start and the cut found by decoding (a
    // transport or program stream, whose seeking lands on no frame exactly).
    bool seeksByDecoding = false;
    budget::Rational framesPerSecond; // the output's frames over its duration
    // The frames the output holds, where known: not for a cut at the
    // source's own timing, whose frames in the span only its timestamps tell.
    std::optional<budget::Rational> videoFrames;
    bool constantFrameRate = false; // frames converted to framesPerSecond (-r)
    PictureSize picture;            // the output's, in square pixels
    std::optional<PictureSize> scaledFrom;
    std::vector<PlannedAudio> audio; // the kept tracks, in the output's order
    std::vector<PlannedSubtitle> subtitles;
    bool keepsChapters = false;
    int chapters = 0;                      // the source's
    std::vector<std::string> videoFilters; // -vf, in order
    std::vector<std::string> colorTags;    // -color_primaries and such, when set
    // An interlaced picture kept so: coded as fields, in this order ("tt"
    // top first, "bb" bottom first), and tagged so for players to deinterlace.
    std::string keptFieldOrder;
    // The filters that turn the source's colours into the output's (an HDR
    // source's tone map), so that the picture's measure compares like with like.
    std::vector<std::string> colorFilters;
    std::vector<std::string> dropped; // what the output leaves out, for the explanation
    std::vector<std::string> notes;   // what the plan changed and why, for the explanation
    budget::StreamSet streams;        // as budgeted
    budget::TargetBudget budget;      // the first try's
    budget::Int128 firstKbps = 0;
    // The source's own video rate, which no try goes above; set when the
    // budget would have allowed more.
    std::optional<budget::Int128> sourceCeilingKbps;
    std::string muxer; // ffmpeg's -f
    budget::VideoCodec videoCodec = budget::VideoCodec::H264;
    // What a request with `shrink` gave up to fit, in the ladder's order
    // ("audio 1 at 16.0 kbit/s", "240 pixels high"); empty when nothing was.
    std::vector<std::string> shrunk;
    // --scale auto: the sizes the job measures and chooses from, at the
    // first rate, and the filters that come before the size's own
    // (deinterlacing, tone mapping). The plan itself is at the source's size.
    std::vector<HeightCandidate> heightCandidates;
    PictureSize shown;                  // the source's picture, turned upright
    budget::Rational shownDisplayWidth; // its width in square pixels
    std::vector<std::string> filtersBeforeSize;

    [[nodiscard]] bool EncodesAudio() const;
};

// Why a request cannot be planned for its source.
enum class PlanStop {
    Refused,     // a choice the source or container cannot take
    AlreadyFits, // the source is within the limit as it is
    NothingFits  // the audio and overhead alone take the budget
};

struct PlanRefusal {
    PlanStop stop = PlanStop::Refused;
    std::string message;
    // For NothingFits without `shrink`: what shrinking would give up to fit,
    // when it would ("audio 1 at 16.0 kbit/s", "144 pixels high").
    std::vector<std::string> shrinkWould;
};

[[nodiscard]] std::variant<FitPlan, PlanRefusal> PlanFit(const FitRequest& request,
                                                         const SourceMedia& source);

// The plan at one of its height candidates: its picture, filters and frame
// rate, and the budget's frames.
[[nodiscard]] FitPlan AtCandidate(const FitPlan& plan, const HeightCandidate& candidate);

// The budget once the encoded audio's real bytes are known: the tracks that
// were encoded are budgeted at what the encoder delivered.
[[nodiscard]] budget::StreamSet WithMeasuredAudio(const FitPlan& plan,
                                                  const std::vector<std::int64_t>& encodedBytes);

// The rate a track is encoded at when the user gives none: its container's
// default for stereo, half that for mono.
[[nodiscard]] budget::Int128 DefaultAudioRate(budget::Container container, int channels);
// The channels an encoder writes of a source's: mono and stereo as they are;
// more are downmixed to stereo, which every player plays and names, and
// which costs a small file the least.
[[nodiscard]] int ChannelsWritten(std::string_view encoder, int sourceChannels);

// The files a job's commands read and write.
struct JobPaths {
    std::filesystem::path passLogPrefix;
    std::filesystem::path encodedAudio; // the encoded tracks, in Matroska
    std::filesystem::path tryOutput;
};

[[nodiscard]] std::vector<std::string> AudioPassCommand(const FitRequest& request,
                                                        const FitPlan& plan, const JobPaths& paths);
[[nodiscard]] std::vector<std::string> FirstPassCommand(const FitRequest& request,
                                                        const FitPlan& plan, const JobPaths& paths);
[[nodiscard]] std::vector<std::string> SecondPassCommand(const FitRequest& request,
                                                         const FitPlan& plan, const JobPaths& paths,
                                                         budget::Int128 videoKbps);

// What the first try's budget gives the picture, for fit/picturewarning.h.
[[nodiscard]] PictureBudget PictureBudgetOf(const FitPlan& plan);

// Bits per pixel per frame at a video rate: how much each pixel gets.
[[nodiscard]] budget::Rational BitsPerPixel(const FitPlan& plan, budget::Int128 videoKbps);

// A path for ffmpeg's command line: "file:" and the absolute path, so that a
// name such as "concat:a|b" or "-x" is never read as a protocol or an option.
[[nodiscard]] std::string FileArgument(const std::filesystem::path& path);

// A shell-quoted line of a command, for showing it to a user to repeat.
[[nodiscard]] std::string CommandText(const std::vector<std::string>& command);

} // namespace quillmere::fit
