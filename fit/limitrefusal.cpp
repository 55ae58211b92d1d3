/*
 * Builds the refusal for a limit that cannot hold the least video rate. LeastLimit finds the
 * smallest limit at which the budget model still gives that rate. LimitTooSmallText puts the
 * picture, the audio and that limit, with and without audio, into one sentence.
 */
#include "limitrefusal.h"

#include "leastrates.h"

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// Whole rates print as integers and others are rounded to three places, as in 1280x720 at 30
// frames/s.
std::string PictureText(const FitPlan& plan) {
    const Rational& rate = plan.framesPerSecond;
    return std::to_string(plan.picture.width) + "x" + std::to_string(plan.picture.height) + " at " +
           (rate.Denominator() == 1 ? budget::ToDecimalString(rate.Numerator())
                                    : budget::ToRoundedString(rate, 3)) +
           " frames/s";
}

} // namespace

Int128 LeastVideoKbpsOf(const FitPlan& plan) {
    return LeastVideoKbps(plan.videoCodec, plan.picture.width, plan.picture.height,
                          plan.framesPerSecond);
}

Int128 LeastLimit(const budget::StreamSet& streams, Int128 leastKbps,
                  const Rational& marginPercent) {
    // Starts from the size the streams take at exactly the least rate, grown so that the margin is
    // left over: a total of 950,000 B at a 5% margin gives ceil(95,000,000 / 95) = 1,000,000 B.
    const Rational total = budget::PartsAt(streams, Rational(leastKbps * 1000)).Total();
    Int128 limit = (total * Rational(100) / (Rational(100) - marginPercent)).Ceil();
    // The model's rounding moves it a few bytes at most.
    for (int i = 0;
         i < 64 && budget::SolveVideoRate(streams, limit, marginPercent).videoKbps < leastKbps;
         ++i) {
        ++limit;
    }
    // After 64 steps the limit is returned as it stands, whatever the model gives for it.
    return limit;
}

std::string LimitTooSmallText(const FitPlan& plan, const budget::StreamSet& streams,
                              Int128 limitBytes, const Rational& marginPercent, Int128 leastKbps,
                              std::string_view audioWords,
                              const std::vector<Int128>& audioBitsPerSecond) {
    const std::string encoder(budget::FactsOf(plan.videoCodec).encoder);
    std::string message = "the limit of " + budget::ToGroupedString(limitBytes) +
                          " B is too small: the least picture " + encoder + " makes at " +
                          PictureText(plan) + " is " + budget::ToDecimalString(leastKbps) +
                          " kbit/s, and with ";
    if (audioBitsPerSecond.empty()) {
        message += "the container's own data";
    } else {
        message += std::string(audioWords) + " (";
        // Tracks are joined with " + ", one figure each in kbit/s with one decimal.
        for (std::size_t i = 0; i < audioBitsPerSecond.size(); ++i) {
            message += (i == 0 ? "" : " + ") +
                       budget::ToFixedString(Rational(audioBitsPerSecond[i], 1000), 1) + " kbit/s";
        }
        message += ") and the container's own data";
    }
    message += " the file needs a limit of at least " +
               budget::ToGroupedString(LeastLimit(streams, leastKbps, marginPercent)) + " B";
    if (!audioBitsPerSecond.empty()) {
        // A copy without audio rates or audio packets gives the least limit for a silent file.
        budget::StreamSet silent = streams;
        silent.audioBitsPerSecond.clear();
        silent.audioPacketsPerSecond.reset();
        message += "; with no audio " +
                   budget::ToGroupedString(LeastLimit(silent, leastKbps, marginPercent)) +
                   " B would do";
    }
    return message;
}

} // namespace quillmere::fit
