/*
 * Writes the --explain breakdown as aligned rows: a label padded to ten columns, a sign, the value
 * right-aligned in eighteen, a unit and an optional detail. For a video rate, the rows take the
 * margin, audio, extras and overhead away from the limit and then show the video with what is
 * unused or over. When the answer carries a next try after an encode, the rows instead show the
 * aim, the size made and the rates the next try comes from. For a size, the rows add video, audio,
 * extras and overhead. The sign column shows how each row joins those above it: '-' taken away,
 * '+' added, '=' the result.
 */
#include "explainanswer.h"

#include "answernotes.h"
#include "containermodel.h"
#include "quantitytext.h"
#include "ratestep.h"

#include <algorithm>
#include <iomanip>
#include <optional>
#include <ostream>

namespace quillmere::cli {
namespace {

using budget::Rational;

// For example, label "limit", sign ' ' and value "1000" print "limit", five spaces, the sign, then
// "1000" right-aligned in 18 columns, then the unit.
void Line(std::ostream& out, const char* label, char sign, const std::string& value,
          const char* unit, const std::string& detail) {
    out << std::left << std::setw(10) << label << std::right << sign << std::setw(18) << value
        << " " << unit << (detail.empty() ? "" : "   " + detail) << "\n";
}

void BytesLine(std::ostream& out, const char* label, char sign, const Rational& bytes,
               const std::string& detail) {
    Line(out, label, sign, DecimalText(bytes), "B", detail);
}

std::string ContainerDetail(const TargetRequest& request) {
    const budget::StreamSet& streams = request.streams;
    // When the container note applies, the detail says no overhead was counted instead of naming a
    // model; a frame rate is added only when it is known.
    if (ContainerNote(request)) {
        return "none: no overhead counted, give --container";
    }
    std::string text(budget::ModelOf(streams.container).name);
    if (streams.framesPerSecond) {
        text += " at " + DecimalText(*streams.framesPerSecond) + " fps";
    }
    return text;
}

std::string MarginDetail(const TargetRequest& request) {
    std::string text = DecimalText(request.marginPercent) + "% of the limit";
    // Notes the default margin, or a margin below the measured miss; any other margin gets only
    // its percentage.
    if (MarginIsDefault(request)) {
        text += ", the default: room for the encoders' miss (" + MeasuredMissText() + ")";
    } else if (MarginBelowMeasuredMiss(request.marginPercent)) {
        text += ", less room than the encoders' miss may need (" + MeasuredMissText() + ")";
    }
    return text;
}

std::string AudioDetail(const budget::StreamSet& streams) {
    // Track rates are joined with " + "; with no tracks the detail says so instead.
    if (streams.audioBitsPerSecond.empty()) {
        return "no audio track";
    }
    std::string text;
    for (const budget::Int128 rate : streams.audioBitsPerSecond) {
        text += (text.empty() ? "" : " + ") + KbitText(Rational(rate));
    }
    return text;
}

// limit, margin, audio, extras and overhead of `parts`.
void BudgetHead(std::ostream& out, const TargetRequest& request, const budget::TargetBudget& budget,
                const budget::FileParts& parts, const std::string& overheadDetail) {
    const std::string duration = ClockText(request.streams.durationSeconds);
    // The limit's detail is the limit as it was typed.
    BytesLine(out, "limit", ' ', Rational(budget.limitBytes), request.limitText);
    BytesLine(out, "margin", '-', budget.marginBytes, MarginDetail(request));
    BytesLine(out, "audio", '-', parts.audio, AudioDetail(request.streams) + " for " + duration);
    BytesLine(out, "extras", '-', Rational(parts.extra), "");
    BytesLine(out, "overhead", '-', parts.overhead, overheadDetail);
}

void RateLine(std::ostream& out, const char* label, char sign, const Rational& kbps,
              const std::string& detail) {
    Line(out, label, sign, DecimalText(kbps), "kbit/s", detail);
}

// After an encode: the aim, the encode's real size, and the step from it.
void NextTryLines(std::ostream& out, const TargetRequest& request, const VideoRateAnswer& answer) {
    // Called only when answer.next is set; the overhead detail names the rate the overhead was
    // worked out at.
    const NextTry& next = *answer.next;
    const budget::RateStep& step = next.step;
    const std::string used = KbitText(request.encoded->usedBitsPerSecond);
    const Rational actual(step.actualBytes);
    BudgetHead(out, request, answer.budget, next.planned,
               ContainerDetail(request) + " (at " + used + ")");
    BytesLine(out, "aim", '=', step.aimBytes, "what the next try aims at");
    BytesLine(out, "made", ' ', actual,
              "the encode at " + used + " (--actual), " +
                  (step.fits ? "within the limit: keep it"
                             : "over the limit by " +
                                   DecimalText(actual - Rational(step.limitBytes)) + " B"));
    const budget::ContainerModel& model = budget::ModelOf(request.streams.container);
    // The payload/size fraction is added to the gap formula only for containers whose packets
    // carry less payload than their size.
    const std::string share = model.packetSize == model.packetPayload
                                  ? ""
                                  : " x " + budget::ToDecimalString(model.packetPayload) + "/" +
                                        budget::ToDecimalString(model.packetSize);
    RateLine(out, "gap rate", ' ', step.gapKbps,
             used + " + (" + DecimalText(step.aimBytes) + " - " + DecimalText(actual) +
                 ") B x 8 / " + DecimalText(request.streams.durationSeconds) + " s" + share);
    // The ratio rate is listed only when the step produced one.
    if (step.ratioKbps) {
        RateLine(out, "ratio rate", ' ', *step.ratioKbps,
                 used + " x (" + DecimalText(step.aimBytes) + " - " +
                     DecimalText(next.besideVideo) + ") / (" + DecimalText(actual) + " - " +
                     DecimalText(next.besideVideo) + ") B");
    }
    RateLine(out, "room", '-', step.roomKbps,
             DecimalText(budget::kEncoderMissRoom * Rational(100)) + "% of " + used +
                 " for the encoder's next miss");
    // Over the limit: the next try comes from the lower of the gap and ratio rates (the gap rate
    // alone when there is no ratio rate), less the room, rounded down.
    if (!step.fits) {
        const Rational lower = std::min(step.gapKbps, step.ratioKbps.value_or(step.gapKbps));
        std::string detail = std::string(step.ratioKbps ? "the lower rate" : "the gap rate") +
                             " less the room, rounded down";
        // A rate below 1 kbit/s leaves no next try, and the rows stop here.
        if (!budget::VideoRateFits(step.nextKbps)) {
            Line(out, "next try", ' ', "none", "", detail + ": below 1 kbit/s, nothing fits");
            return;
        }
        // A next rate below the floor of that lower rate less the room is explained as the forced
        // step down from the used rate.
        if (step.nextKbps < (lower - step.roomKbps).Floor()) {
            detail += ", and at least 1 kbit/s below " + used;
        }
        Line(out, "next try", ' ', std::to_string(answer.kbps), "kbit/s", detail);
    } else if (step.moves) {
        Line(out, "closer try", ' ', std::to_string(answer.kbps), "kbit/s",
             "the gap rate less the room, rounded down: only to come closer");
    } else {
        Line(out, "closer try", ' ', "none", "", "the gap rate less the room is not above " + used);
    }
}

} // namespace

void WriteVideoRateExplanation(std::ostream& out, const TargetRequest& request,
                               const VideoRateAnswer& answer) {
    // An answer with a next try is explained by the encode-based rows alone.
    if (answer.next) {
        NextTryLines(out, request, answer);
        return;
    }
    const budget::TargetBudget& budget = answer.budget;
    const std::string duration = ClockText(request.streams.durationSeconds);
    BudgetHead(out, request, budget, budget.parts, ContainerDetail(request));
    // A fitting budget shows the video and the unused remainder; one that does not fit shows the
    // video at the least rate and the overage, made positive by negating Unused().
    if (budget.Fits()) {
        BytesLine(out, "video", '-', budget.parts.video,
                  budget::ToDecimalString(budget.videoKbps) + " kbit/s for " + duration);
        BytesLine(out, "unused", '=', budget.Unused(), "less than 1 kbit/s of video");
        if (answer.atSourceRate) {
            Line(out, "first try", ' ', std::to_string(answer.kbps), "kbit/s",
                 "the source's own video rate: more would not make its picture better");
        }
    } else {
        BytesLine(out, "video", '-', budget.parts.video,
                  budget::ToDecimalString(budget::kLeastVideoKbps) + " kbit/s for " + duration +
                      ", the least there is");
        BytesLine(out, "over", '=', -budget.Unused(), "more than the limit less the margin");
    }
}

void WriteSizeExplanation(std::ostream& out, const TargetRequest& request,
                          const SizeAnswer& answer) {
    const budget::FileParts& parts = answer.parts;
    // Dereferences the requested video rate, which the size answer depends on.
    BytesLine(out, "video", ' ', parts.video,
              KbitText(*request.videoBitsPerSecond) + " for " +
                  ClockText(request.streams.durationSeconds));
    BytesLine(out, "audio", '+', parts.audio, AudioDetail(request.streams));
    BytesLine(out, "extras", '+', Rational(parts.extra), "");
    BytesLine(out, "overhead", '+', parts.overhead, ContainerDetail(request));
}

} // namespace quillmere::cli
