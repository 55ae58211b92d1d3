#include "targetanswers.h"

#include "quantitytext.h"

namespace quillmere::cli {
namespace {

using budget::Int128;
using budget::Rational;
using budget::ToInt64;

// Each part as the writers show it fits 64 bits (else ArithmeticRangeError).
void CheckShowable(const budget::FileParts& parts) {
    for (const Rational& bytes :
         {parts.video, parts.audio, Rational(parts.extra), parts.overhead, parts.Total()}) {
        static_cast<void>(ToInt64(bytes.Ceil()));
        static_cast<void>(ToInt64(bytes.Floor()));
    }
}

std::string BudgetLeaves(const Rational& budgetBytes) {
    return DecimalText(budgetBytes) + " B that the limit less the margin leaves";
}

std::string NothingFitsAtTheLeastRate(const budget::TargetBudget& budget,
                                      const budget::StreamSet& streams) {
    const Rational besideVideo = budget.parts.Total() - budget.parts.video;
    if (besideVideo >= budget.budgetBytes) {
        return "nothing fits: the audio, extras and overhead take " + DecimalText(besideVideo) +
               " B of the " + BudgetLeaves(budget.budgetBytes);
    }
    return "nothing fits: even " + budget::ToDecimalString(budget::kLeastVideoKbps) +
           " kbit/s of video for " + ClockText(streams.durationSeconds) + " makes a file of " +
           DecimalText(budget.parts.Total()) + " B, over the " + BudgetLeaves(budget.budgetBytes);
}

// Runs `answer`, turning numbers too large for exact arithmetic or for
// 64-bit output into a refusal.
template <typename T, typename F> OrRefusal<T> Bounded(F answer) {
    try {
        return answer();
    } catch (const budget::ArithmeticRangeError& error) {
        return Refuse(std::string(error.what()) + ": check the duration, the sizes and the rates");
    }
}

// The next try after an encode, from its real size: the aim is the limit
// less the margin, and beside the video the model's audio, extras and
// overhead at the used rate.
NextTry StepFromEncode(const TargetRequest& request, const budget::TargetBudget& budget) {
    const EncodedTry& encoded = *request.encoded;
    NextTry next;
    next.planned = budget::PartsAt(request.streams, encoded.usedBitsPerSecond);
    next.besideVideo = next.planned.Total() - next.planned.video;
    next.step = budget::NextRate(request.streams, budget.limitBytes, budget.budgetBytes,
                                 next.besideVideo, encoded.usedBitsPerSecond, encoded.actualBytes);
    CheckShowable(next.planned);
    for (const Rational& value :
         {next.step.gapKbps, next.step.roomKbps, next.step.ratioKbps.value_or(Rational(0)),
          next.step.usedKbps, next.besideVideo, Rational(next.step.actualBytes)}) {
        static_cast<void>(ToInt64(value.Floor()));
        static_cast<void>(ToInt64(value.Ceil()));
    }
    static_cast<void>(ToInt64(next.step.nextKbps));
    return next;
}

} // namespace

OrRefusal<VideoRateAnswer> AnswerVideoRate(const TargetRequest& request) {
    return Bounded<VideoRateAnswer>([&]() -> OrRefusal<VideoRateAnswer> {
        VideoRateAnswer answer;
        answer.budget =
            budget::SolveVideoRate(request.streams, *request.limitBytes, request.marginPercent);
        CheckShowable(answer.budget.parts);
        static_cast<void>(ToInt64(answer.budget.marginBytes.Ceil()));
        if (request.encoded) {
            // The real file is judged, not the model: a file the model finds
            // no room for may still have fitted.
            answer.next = StepFromEncode(request, answer.budget);
            const budget::RateStep& step = answer.next->step;
            if (!step.fits && !budget::VideoRateFits(step.nextKbps)) {
                answer.nothingFits = "--actual " + DecimalText(request.encoded->actualBytes) +
                                     " B is over the limit, and the step from it leaves no room "
                                     "for video beside the audio, extras and overhead";
                return answer;
            }
            answer.kbps = step.moves ? ToInt64(step.nextKbps) : 0;
            return answer;
        }
        if (!answer.budget.Fits()) {
            answer.nothingFits = NothingFitsAtTheLeastRate(answer.budget, request.streams);
            return answer;
        }
        answer.kbps = ToInt64(answer.budget.videoKbps);
        if (request.sourceCeilingKbps && answer.budget.videoKbps > *request.sourceCeilingKbps) {
            answer.kbps = ToInt64(*request.sourceCeilingKbps);
            answer.atSourceRate = true;
        }
        return answer;
    });
}

OrRefusal<SizeAnswer> AnswerSize(const TargetRequest& request) {
    return Bounded<SizeAnswer>([&]() -> OrRefusal<SizeAnswer> {
        SizeAnswer answer;
        answer.parts = budget::PartsAt(request.streams, *request.videoBitsPerSecond);
        CheckShowable(answer.parts);
        answer.totalBytes = ToInt64(answer.parts.Total().Ceil());
        return answer;
    });
}

OrRefusal<LongestAnswer> AnswerLongestDuration(const TargetRequest& request) {
    return Bounded<LongestAnswer>([&]() -> OrRefusal<LongestAnswer> {
        LongestAnswer answer;
        answer.budgetBytes = budget::BudgetBytes(*request.limitBytes, request.marginPercent);
        const std::optional<Rational>& fps = request.streams.framesPerSecond;
        const Rational step = fps ? Rational(1) / *fps : Rational(1, 1000);
        answer.seconds = budget::LongestDuration(request.streams, *request.videoBitsPerSecond,
                                                 answer.budgetBytes, step);
        if (answer.seconds.Numerator() == 0) {
            answer.nothingFits = std::string("nothing fits: not even ") +
                                 (fps ? "one frame" : "1 ms") + " at these rates fits the " +
                                 BudgetLeaves(answer.budgetBytes);
            return answer;
        }
        static_cast<void>(ToInt64(answer.seconds.Ceil()));
        if (fps) {
            answer.frames = ToInt64((answer.seconds * *fps).Floor());
        }
        return answer;
    });
}

} // namespace quillmere::cli
