/*
 * Decides, after each encode try, which try to keep, the rate of the next try and why to stop,
 * from the whole list of tries so far. DecideAfterTry finds the largest earlier try that fits and
 * the lowest rate that ever went over. It asks NextRate for a rate from the latest try's measured
 * size, keeps that rate below the lowest one that went over and lifts it up to the encoder's least
 * rate. It then picks a stop reason according to whether the latest try fit. StopReasonText gives
 * each reason in words for people.
 */
#include "trypolicy.h"

#include <algorithm>

namespace quillmere::fit {

using budget::Int128;
using budget::Rational;

// Compared as Int128; a file exactly at the limit fits.
bool TryFits(std::int64_t bytes, Int128 limitBytes) {
    return Int128(bytes) <= limitBytes;
}

std::string_view StopReasonText(TryStop stop) {
    switch (stop) {
    case TryStop::None:
        return "";
    case TryStop::FullEnough:
        return "full enough";
    case TryStop::NoGain:
        return "a higher rate no longer makes the file larger";
    case TryStop::NoStepWorthIt:
        return "the measured gap leaves no safe step up worth a try";
    case TryStop::EncoderFloor:
        return "a lower rate no longer makes the file smaller, or is less than the encoder "
               "takes: the encoder's floor";
    case TryStop::NoRateBetween:
        return "no rate between the kept file's and this one is left to try";
    case TryStop::NoTriesLeft:
        return "no tries left";
    }
    return "";
}

TryDecision DecideAfterTry(const TryTerms& terms, const std::vector<TryRecord>& tries) {
    TryDecision decision;
    // An empty list yields the default decision: nothing kept, no next rate and no stop reason.
    if (tries.empty()) {
        return decision;
    }
    const TryRecord& latest = tries.back();
    const TryRecord* previous = tries.size() >= 2 ? &tries[tries.size() - 2] : nullptr;
    std::optional<TryRecord> kept; // the largest fitting try before this one
    std::optional<Int128> lowestOver;
    // The latest try is left out here so it can be weighed against the earlier ones; among equal
    // sizes, the earliest is kept.
    for (std::size_t i = 0; i + 1 < tries.size(); ++i) {
        if (tries[i].fits && (!kept || tries[i].bytes > kept->bytes)) {
            kept = tries[i];
        }
    }
    // The latest try counts here, so a rate that has just gone over already bounds the next step.
    for (const TryRecord& record : tries) {
        if (!record.fits) {
            lowestOver = std::min(lowestOver.value_or(record.videoKbps), record.videoKbps);
        }
    }
    // The latest try is kept only when it fits and is strictly larger than the best earlier fit.
    decision.keep = latest.fits && (!kept || latest.bytes > kept->bytes);
    if (decision.keep) {
        kept = latest;
    }

    // The next rate from the measured gap, aimed at the limit less the margin
    // and never above the limit.
    const budget::FileParts planned =
        budget::PartsAt(terms.streams, Rational(latest.videoKbps * 1000));
    const Rational aim = std::min(budget::BudgetBytes(terms.limitBytes, terms.marginPercent),
                                  Rational(terms.limitBytes));
    const budget::RateStep step =
        budget::NextRate(terms.streams, terms.limitBytes, aim, planned.Total() - planned.video,
                         Rational(latest.videoKbps * 1000), latest.bytes);
    Int128 next = step.nextKbps;
    // For example, once 2000 kbps has gone over, a step to 2100 becomes 1999.
    if (lowestOver && next >= *lowestOver) {
        next = *lowestOver - 1; // never back up to a rate that went over
    }
    // Below the least rate the encoder takes, the least itself is tried: a
    // step past it from far over (VP9 on grain, 169 % of the limit) would
    // otherwise end the job with room still to come down.
    if (next < terms.leastKbps && latest.videoKbps > terms.leastKbps) {
        // This lift applies only when the latest try was above the least rate; from at or below
        // it, next stays below, and the not-fitting branch stops at the encoder's floor.
        next = terms.leastKbps;
    }

    // For a try that went over, the reasons are tested in order: no shrink between two overs, then
    // no rate left above the kept try, then a next rate the encoder cannot take; when none
    // applies, the job steps down.
    if (!latest.fits) {
        // For example, 1500 kbps gave 12 MB over the limit and 1200 kbps again gave 12 MB or more.
        if (previous && !previous->fits && latest.bytes >= previous->bytes) {
            decision.stop = TryStop::EncoderFloor;
        } else if (kept && next <= kept->videoKbps) {
            decision.stop = TryStop::NoRateBetween;
        } else if (!budget::VideoRateFits(next) || next < terms.leastKbps) {
            decision.stop = TryStop::EncoderFloor;
        }
    } else if (!terms.fillPercent) {
        decision.stop = TryStop::FullEnough;
    } else if (Rational(latest.bytes) * Rational(100) >=
               Rational(terms.limitBytes) * *terms.fillPercent) {
        decision.stop = TryStop::FullEnough;
    } else if (previous && previous->fits && previous->videoKbps < latest.videoKbps &&
               latest.bytes <= previous->bytes) {
        decision.stop = TryStop::NoGain;
    } else if (!step.moves || (kept && next <= kept->videoKbps) || next <= latest.videoKbps) {
        decision.stop = TryStop::NoStepWorthIt;
    }
    // The count includes the latest try, so with maxTries 3 the third try ends the job unless
    // another reason already did.
    if (decision.stop == TryStop::None && static_cast<int>(tries.size()) >= terms.maxTries) {
        decision.stop = TryStop::NoTriesLeft;
    }
    // A next rate is given only when no stop reason was chosen.
    if (decision.stop == TryStop::None) {
        decision.nextKbps = next;
    }
    return decision;
}

} // namespace quillmere::fit
