/*
 * Builds the ffmpeg command lines that encode a candidate's sample and compare it with the source,
 * and reads back how much of its rate a made sample used. SampleSpanOf fixes the pieces' count and
 * length. AppendPieces and PickFilter both derive from it, so the encode and the comparison open
 * the same pieces as inputs 0 to pieces-1 and join them in the same order. SampleEncodeCommand
 * writes the joined pieces through the candidate's filters to a Matroska file. SampleRateShare
 * reads that file's index, and SampleSsimCommand opens the same pieces again with the sample as
 * the last input.
 */
#include "picturesample.h"

#include "mkvindex.h"

#include <algorithm>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// Upper bound on the samples' total length, in seconds.
const Rational kLongestSample{6};
// Lower bound on the total, unless the picture itself is shorter.
const Rational kShortestSample{1};

// Formats a rate as "numerator/denominator", e.g. 30000/1001, for ffmpeg's fps and setpts
// expressions.
std::string RateText(const Rational& rate) {
    return budget::ToDecimalString(rate.Numerator()) + "/" +
           budget::ToDecimalString(rate.Denominator());
}

// The pieces as inputs of their own, each read from its start for its
// length (input seeking), so that a sample decodes little more than itself.
void AppendPieces(std::vector<std::string>& command, const FitRequest& request,
                  const FitPlan& plan) {
    // The span is recomputed from the picture's length, so the encode and the comparison, which
    // both call this, place the pieces identically.
    const SampleSpan span = SampleSpanOf(plan.videoSeconds);
    const Rational cutStart = plan.cutStartSeconds.value_or(Rational(0));
    for (int piece = 0; piece < span.pieces; ++piece) {
        // Each piece sits in the middle of its period, offset by the cut's start. For a 30 s
        // picture the span is 3 pieces of 1 s with a 10 s period, so the pieces start at cut +
        // 4.5, 14.5 and 24.5 s.
        const Rational start = cutStart + span.periodSeconds * Rational(piece) +
                               (span.periodSeconds - span.pieceSeconds) / Rational(2);
        // A start of 0 or less gets no -ss, so the input is read from its beginning.
        if (start > Rational(0)) {
            command.insert(command.end(), {"-ss", budget::ToFixedString(start, 6)});
        }
        // Each piece becomes its own input, so input i of the command is piece i.
        command.insert(command.end(), {"-t", budget::ToFixedString(span.pieceSeconds, 6), "-i",
                                       FileArgument(request.source)});
    }
}

// The pieces put end to end at the source's rate.
std::string PickFilter(const FitPlan& plan) {
    const SampleSpan span = SampleSpanOf(plan.videoSeconds);
    std::string filter;
    for (int piece = 0; piece < span.pieces; ++piece) {
        // These labels name the first video stream of inputs 0 to pieces-1, the pieces added by
        // AppendPieces.
        filter += "[" + std::to_string(piece) + ":v:0]";
    }
    // After concat, setpts renumbers the frames as N / rate, so timestamps run evenly at the
    // source's rate across the joins between pieces.
    return filter + "concat=n=" + std::to_string(span.pieces) + ":v=1:a=0,setpts=N/(" +
           RateText(plan.framesPerSecond) + ")/TB";
}

} // namespace

SampleSpan SampleSpanOf(const Rational& videoSeconds) {
    SampleSpan span;
    // Examples: 30 s gives clamp(3, 1, 6) = 3 s; 100 s gives 10 s, capped at 6; 4 s gives 0.4 s,
    // raised to 1; 0.5 s gives 0.05 s, raised to the whole 0.5 s.
    const Rational total = std::clamp(videoSeconds / Rational(10),
                                      std::min(videoSeconds, kShortestSample), kLongestSample);
    // Three pieces only when the total reaches 3 s, so each piece lasts at least 1 s; a shorter
    // total stays in one piece.
    span.pieces = total >= Rational(3) ? 3 : 1;
    span.pieceSeconds = total / Rational(span.pieces);
    // The period divides the whole picture, not the sample, so each piece is centred in its own
    // third.
    span.periodSeconds = videoSeconds / Rational(span.pieces);
    return span;
}

std::vector<std::string> SampleEncodeCommand(const FitRequest& request, const FitPlan& plan,
                                             const HeightCandidate& candidate, Int128 videoKbps,
                                             const std::filesystem::path& sample) {
    // Filters, codec and frame rate come from the plan at the candidate, but the pieces below are
    // placed by the source-size plan.
    const FitPlan atCandidate = AtCandidate(plan, candidate);
    const budget::VideoCodecFacts& codec = budget::FactsOf(atCandidate.videoCodec);
    std::vector<std::string> command{request.ffmpeg, "-nostdin", "-hide_banner", "-nostats", "-v",
                                     "error",        "-y"};
    // Inputs are the source pieces, numbered from 0.
    AppendPieces(command, request, plan);
    std::string filters = PickFilter(plan);
    for (const std::string& filter : atCandidate.videoFilters) {
        filters += "," + filter;
    }
    if (atCandidate.constantFrameRate) {
        filters += ",fps=" + RateText(atCandidate.framesPerSecond);
    }
    // The bit rate is given to ffmpeg in bits per second, i.e. kbps x 1000.
    command.insert(command.end(),
                   {"-filter_complex", filters + "[v]", "-map", "[v]", "-c:v",
                    std::string(codec.encoder), "-b:v", budget::ToDecimalString(videoKbps * 1000)});
    // The second pass's rate control without a first pass: one pass, as
    // close to the real encode as one pass comes.
    const std::vector<std::string> options =
        codec.passOptions(0, request.encoderPreset, videoKbps * 1000, {});
    command.insert(command.end(), options.begin(), options.end());
    // Audio, subtitles, data and chapters are dropped, so the file's bytes are almost all the
    // video that SampleRateShare counts. Matroska is what ReadMkvIndexFile reads.
    command.insert(command.end(), {"-pix_fmt", "yuv420p", "-an", "-sn", "-dn", "-map_chapters",
                                   "-1", "-f", "matroska", FileArgument(sample)});
    return command;
}

std::optional<Rational> SampleRateShare(const std::filesystem::path& sample, const SampleSpan& span,
                                        Int128 videoKbps) {
    const MkvRead read = ReadMkvIndexFile(sample.string());
    const auto* index = std::get_if<MkvIndex>(&read);
    // The bits the budget allows over the sample's length. For example, 1000 kbps over 3 s gives
    // 3,000,000 bits; a video track of 450,000 bytes is 3,600,000 bits, a share of 1.2.
    const Rational given = Rational(videoKbps * 1000) * span.TotalSeconds();
    // Nothing when the file's index cannot be read, or when the allowance is zero or less, which
    // would make the division meaningless.
    if (index == nullptr || given <= Rational(0)) {
        return std::nullopt;
    }
    // Only the first video track counts; with none the result is nothing.
    for (const MkvTrack& track : index->tracks) {
        if (track.kind == MkvTrackKind::Video) {
            return Rational(static_cast<Int128>(track.bytes) * 8) / given;
        }
    }
    return std::nullopt;
}

std::vector<std::string> SampleSsimCommand(const FitRequest& request, const FitPlan& plan,
                                           const HeightCandidate& candidate,
                                           const std::filesystem::path& sample) {
    // The log level stays at info, unlike the encode's error level, so the ssim filter's summary
    // reaches the standard error that ReadSsim parses.
    std::vector<std::string> command{request.ffmpeg, "-nostdin", "-hide_banner",
                                     "-nostats",     "-v",       "info"};
    AppendPieces(command, request, plan);
    // The sample is opened after the pieces, so its input index equals the number of pieces.
    const int sampleInput = SampleSpanOf(plan.videoSeconds).pieces;
    // An HDR source is tone-mapped as the sample was, to compare like with like.
    std::string sourceChain;
    for (const std::string& filter : plan.colorFilters) {
        sourceChain += "," + filter;
    }
    // The sample's timestamps are reset to start at 0, matching the joined source, which also
    // starts at 0 after setpts.
    std::string made = "setpts=PTS-STARTPTS";
    // A halved-rate sample is brought back to the source's rate by fps, which repeats frames, so
    // both streams compare frame for frame.
    if (candidate.halvedRate) {
        made += ",fps=" + RateText(plan.framesPerSecond);
    }
    // Both sides are converted to yuv420p. scale2ref then scales the made picture [m] to the size
    // of the source [s] with bicubic filtering, and ssim compares the two, the made one first. The
    // output is discarded through the null muxer.
    command.insert(command.end(),
                   {"-i", FileArgument(sample), "-lavfi",
                    PickFilter(plan) + sourceChain + ",format=yuv420p[s];[" +
                        std::to_string(sampleInput) + ":v:0]" + made +
                        ",format=yuv420p[m];[m][s]scale2ref=flags=bicubic[m2][s2];[m2][s2]ssim",
                    "-an", "-sn", "-dn", "-f", "null", "-"});
    return command;
}

} // namespace quillmere::fit
