#include "ratestep.h"

#include <algorithm>

namespace quillmere::budget {

RateStep NextRate(const StreamSet& streams, Int128 limitBytes, const Rational& aimBytes,
                  const Rational& besideVideoBytes, const Rational& usedBitsPerSecond,
                  Int128 actualBytes) {
    RateStep step;
    step.usedKbps = usedBitsPerSecond / Rational(1000);
    step.actualBytes = actualBytes;
    step.limitBytes = limitBytes;
    step.aimBytes = aimBytes;
    step.fits = actualBytes <= limitBytes;

    // Of every byte a packetised container adds to the file, only its payload
    // share is video.
    const ContainerModel& model = ModelOf(streams.container);
    const Rational share(model.packetPayload, model.packetSize);
    const Rational actual(actualBytes);
    step.gapKbps = step.usedKbps + (aimBytes - actual) * Rational(8) * share /
                                       (streams.durationSeconds * Rational(1000));
    step.roomKbps = step.usedKbps * kEncoderMissRoom;

    if (!step.fits) {
        Rational lower = step.gapKbps;
        if (actual > besideVideoBytes) {
            step.ratioKbps =
                step.usedKbps * (aimBytes - besideVideoBytes) / (actual - besideVideoBytes);
            // Far over the limit the additive gap goes below any rate,
            // while the ratio still scales the rate down.
            lower = lower < Rational(kLeastVideoKbps) ? *step.ratioKbps
                                                      : std::min(lower, *step.ratioKbps);
        }
        const Int128 highest = (step.usedKbps - Rational(1)).Floor(); // a fractional rate too
        step.nextKbps = std::min((lower - step.roomKbps).Floor(), highest);
        step.moves = true;
        return step;
    }
    const Int128 closer = (step.gapKbps - step.roomKbps).Floor();
    const Rational leastStep = std::max(Rational(1), step.usedKbps * kLeastStepUp);
    step.moves = Rational(closer) >= step.usedKbps + leastStep;
    step.nextKbps = step.moves ? closer : step.usedKbps.Floor();
    return step;
}

} // namespace quillmere::budget
