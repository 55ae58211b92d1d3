#pragma once

// The target form's three answers, computed from a request. Every number an
// answer shows is checked here to fit 64 bits, so that the text and the JSON
// writers answer alike or are refused alike.

#include "calcrequest.h"
#include "outcome.h"
#include "ratestep.h"
#include "targetbudget.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::cli {

// After an encode (--actual, --used): the file the model planned at the used
// rate, and the step from the encode's real size.
struct NextTry {
    budget::FileParts planned;
    budget::Rational besideVideo; // the planned audio, extras and overhead
    budget::RateStep step;
};

struct VideoRateAnswer {
    budget::TargetBudget budget;
    std::optional<NextTry> next;
    std::int64_t kbps = 0;     // the rate to encode at: after an encode, the next try's
    bool atSourceRate = false; // kbps is the source's own rate, below the budget's
    std::string nothingFits;   // why there is no rate; empty when there is one
    [[nodiscard]] bool Fits() const { return nothingFits.empty(); }
    // The encode already fits the limit.
    [[nodiscard]] bool KeepsTheEncode() const { return next && next->step.fits; }
    // There is a rate to encode at: always without an encode, after one when
    // it was over or when a closer try gains a whole kbit/s.
    [[nodiscard]] bool HasRate() const { return Fits() && (!next || next->step.moves); }
};

struct SizeAnswer {
    budget::FileParts parts;
    std::int64_t totalBytes = 0; // the parts' total, rounded up to a whole byte
};

struct LongestAnswer {
    budget::Rational budgetBytes;
    budget::Rational seconds;           // 0 when not even one step fits
    std::optional<std::int64_t> frames; // with a frame rate
    std::string nothingFits;
    [[nodiscard]] bool Fits() const { return nothingFits.empty(); }
};

[[nodiscard]] OrRefusal<VideoRateAnswer> AnswerVideoRate(const TargetRequest& request);
[[nodiscard]] OrRefusal<SizeAnswer> AnswerSize(const TargetRequest& request);
[[nodiscard]] OrRefusal<LongestAnswer> AnswerLongestDuration(const TargetRequest& request);

} // namespace quillmere::cli
