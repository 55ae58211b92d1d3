/*
 * Checks a finished try's packet tally against the streams its fit plan asked for.
 * ExpectedStreamsOf turns the plan into one expected stream for the video and one for each planned
 * audio track, each with the length of one frame or packet that scales its tolerances.
 * JudgeTryStreams makes two passes: the first requires every stream to be present with timed
 * packets and takes the earliest first packet as the origin; the second compares each stream's
 * start, end and count against the plan, within slack. The first stream that falls outside its
 * slack ends the check with a message for people.
 */
#include "tryjudge.h"

#include <algorithm>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

constexpr Int128 kNsPerSecond = 1'000'000'000;

// Exact seconds from nanoseconds: 1,500,000,000 gives 3/2.
Rational Seconds(std::int64_t ns) {
    return Rational(ns, kNsPerSecond);
}

// Three decimals, for example "1.500 s".
std::string SecondsText(const Rational& seconds) {
    return budget::ToFixedString(seconds, 3) + " s";
}

} // namespace

std::vector<ExpectedStream> ExpectedStreamsOf(const FitPlan& plan) {
    std::vector<ExpectedStream> streams;
    // At 25 frames per second, a frame lasts 1/25 s, and 10 s of video expects 250 frames.
    const Rational frame = Rational(1) / plan.framesPerSecond;
    streams.push_back({0, "the video", Rational(0), plan.durationSeconds,
                       plan.framesPerSecond * plan.durationSeconds, frame});
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        const PlannedAudio& track = plan.audio[i];
        // A packet of AAC at 8 kHz lasts 128 ms, of Opus 20 ms; without a
        // known rate, the longest common one.
        std::optional<Rational> packets;
        Rational packet(128, 1000);
        // A known, positive packet rate sets both the expected count and the packet length: 50
        // packets per second gives 20 ms.
        if (plan.streams.audioPacketsPerSecond &&
            *plan.streams.audioPacketsPerSecond > Rational(0)) {
            packets = *plan.streams.audioPacketsPerSecond * track.durationSeconds;
            packet = Rational(1) / *plan.streams.audioPacketsPerSecond;
        }
        // Audio takes output indices from 1, after the video at 0; its tolerance unit is never
        // shorter than a video frame, so 20 ms Opus at 25 fps uses 40 ms.
        streams.push_back({static_cast<int>(i + 1), "audio track " + std::to_string(i + 1),
                           track.startSeconds, track.durationSeconds, packets,
                           std::max(packet, frame)});
    }
    return streams;
}

std::optional<std::string> JudgeTryStreams(const std::vector<ExpectedStream>& expected,
                                           const PacketTally& tally) {
    // A tally that could not be read is reported before any stream is looked at.
    if (tally.Failed()) {
        return "its packets cannot be read: " + tally.Error();
    }
    // Times are against the earliest start of the streams asked for: a
    // transport stream starts its clock later than zero.
    std::optional<std::int64_t> originNs;
    // Every stream must be present with packets and both times before any time is compared, which
    // also lets the second pass dereference Find without a check.
    for (const ExpectedStream& stream : expected) {
        const StreamPackets* found = tally.Find(stream.index);
        if (found == nullptr || found->packets == 0 || !found->firstStartNs || !found->lastEndNs) {
            return stream.name + " is missing";
        }
        originNs = std::min(originNs.value_or(*found->firstStartNs), *found->firstStartNs);
    }
    for (const ExpectedStream& stream : expected) {
        const StreamPackets& found = *tally.Find(stream.index);
        const Rational start = Seconds(*found.firstStartNs - *originNs);
        const Rational end = Seconds(*found.lastEndNs - *originNs);
        const Rational expectedEnd = stream.startSeconds + stream.durationSeconds;
        // With a 40 ms unit, the start slack is 0.08 + 0.04 = 0.12 s and the end slack is 0.08 +
        // 0.1 = 0.18 s.
        const Rational startSlack = stream.packetSeconds * Rational(2) + kStartSlackSeconds;
        const Rational endSlack = stream.packetSeconds * Rational(2) + kEndSlackSeconds;
        // The difference is taken either way, so a start that is too early fails just as a late
        // one does.
        const Rational drift =
            start > stream.startSeconds ? start - stream.startSeconds : stream.startSeconds - start;
        if (drift > startSlack) {
            return stream.name + " starts at " + SecondsText(start) + " where it should start at " +
                   SecondsText(stream.startSeconds);
        }
        // Only a stream that ends too early fails; ending later than asked is not checked.
        if (end + endSlack < expectedEnd) {
            return stream.name + " stops at " + SecondsText(end) + " of the " +
                   SecondsText(expectedEnd) + " asked for, " + SecondsText(expectedEnd - end) +
                   " short";
        }
        if (stream.packets) {
            // Only a count that is too low fails: 250 expected frames give a slack of 5 + 2 = 7,
            // so 243 frames pass and 242 fail.
            const Rational slack = *stream.packets * kCountSlackShare + Rational(2);
            if (Rational(found.packets) + slack < *stream.packets) {
                return stream.name + " holds " + std::to_string(found.packets) + " of the " +
                       budget::ToFixedString(*stream.packets, 0) +
                       (stream.index == 0 ? " frames" : " packets") + " asked for";
            }
        }
    }
    return std::nullopt;
}

} // namespace quillmere::fit
