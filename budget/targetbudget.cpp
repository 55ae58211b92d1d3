#include "targetbudget.h"

#include <algorithm>

namespace quillmere::budget {
namespace {

Int128 CountOver(const Rational& seconds, const Rational& perSecond) {
    return (seconds * perSecond).Ceil(); // a started frame or packet counts whole
}

Rational AudioBytes(const StreamSet& streams) {
    Rational bits;
    for (const Int128 rate : streams.audioBitsPerSecond) {
        bits += Rational(rate) * streams.durationSeconds;
    }
    return bits / Rational(8);
}

// Everything the container adds inside the payload, and outside it.
struct ContainerItems {
    Rational insidePayload;
    Rational outsidePayload;
};

ContainerItems ItemsOf(const StreamSet& streams) {
    const ContainerModel& model = ModelOf(streams.container);
    const Rational& seconds = streams.durationSeconds;
    ContainerItems items;
    if (model.CountsFrames()) {
        // Callers check that models counting frames have a frame rate.
        const Int128 frames = CountOver(seconds, streams.framesPerSecond.value_or(Rational(0)));
        items.insidePayload += Rational(CheckedMultiply(frames, model.bytesPerVideoFrame));
    }
    const Int128 audioPackets =
        CheckedMultiply(CountOver(seconds, Rational(kAudioPacketsPerSecond)),
                        static_cast<Int128>(streams.audioBitsPerSecond.size()));
    items.insidePayload += Rational(CheckedMultiply(audioPackets, model.bytesPerAudioPacket));
    const Int128 wholeSeconds = seconds.Ceil();
    items.insidePayload += Rational(CheckedMultiply(wholeSeconds, model.payloadBytesPerSecond));
    items.outsidePayload = Rational(CheckedMultiply(wholeSeconds, model.packetBytesPerSecond)) +
                           Rational(model.bytesPerFile);
    return items;
}

Rational PacketShare(const ContainerModel& model) {
    return {model.packetSize, model.packetPayload};
}

} // namespace

FileParts PartsAt(const StreamSet& streams, const Rational& videoBitsPerSecond) {
    FileParts parts;
    parts.video = videoBitsPerSecond * streams.durationSeconds / Rational(8);
    parts.audio = AudioBytes(streams);
    parts.extra = streams.extraBytes;
    const ContainerItems items = ItemsOf(streams);
    const Rational streamBytes = parts.video + parts.audio + Rational(parts.extra);
    const Rational carried =
        (streamBytes + items.insidePayload) * PacketShare(ModelOf(streams.container));
    parts.overhead = carried + items.outsidePayload - streamBytes;
    return parts;
}

Rational MarginBytes(Int128 limitBytes, const Rational& marginPercent) {
    return Rational(limitBytes) * marginPercent / Rational(100);
}

Rational BudgetBytes(Int128 limitBytes, const Rational& marginPercent) {
    return Rational(limitBytes) - MarginBytes(limitBytes, marginPercent);
}

TargetBudget SolveVideoRate(const StreamSet& streams, Int128 limitBytes,
                            const Rational& marginPercent) {
    TargetBudget budget;
    budget.limitBytes = limitBytes;
    budget.marginPercent = marginPercent;
    budget.marginBytes = MarginBytes(limitBytes, marginPercent);
    budget.budgetBytes = BudgetBytes(limitBytes, marginPercent);

    // Total = (video + audio + extra + inside) x share + outside, linear in the
    // video bytes; solve it for the video bytes and round the rate down.
    const ContainerItems items = ItemsOf(streams);
    const Rational payload =
        (budget.budgetBytes - items.outsidePayload) / PacketShare(ModelOf(streams.container));
    const Rational videoBytes =
        payload - items.insidePayload - AudioBytes(streams) - Rational(streams.extraBytes);
    const Rational videoKbps =
        videoBytes * Rational(8) / (streams.durationSeconds * Rational(1000));
    budget.videoKbps = videoKbps.Floor();
    const Int128 partsKbps = std::max(budget.videoKbps, kLeastVideoKbps);
    budget.parts = PartsAt(streams, Rational(CheckedMultiply(partsKbps, 1000)));
    return budget;
}

Rational LongestDuration(StreamSet streams, const Rational& videoBitsPerSecond,
                         const Rational& budgetBytes, const Rational& step) {
    const auto fits = [&](Int128 steps) {
        streams.durationSeconds = Rational(steps) * step;
        return PartsAt(streams, videoBitsPerSecond).Total() <= budgetBytes;
    };
    if (!fits(1)) {
        return Rational(0);
    }
    // The streams alone grow at least this fast, so no more steps can fit.
    Rational streamBits = videoBitsPerSecond;
    for (const Int128 rate : streams.audioBitsPerSecond) {
        streamBits += Rational(rate);
    }
    Int128 low = 1;
    Int128 high = (budgetBytes * Rational(8) / (streamBits * step)).Floor() + 1;
    while (high - low > 1) { // fits(low) and !fits(high)
        const Int128 middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return Rational(low) * step;
}

} // namespace quillmere::budget
