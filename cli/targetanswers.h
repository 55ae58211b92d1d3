#pragma once

// The target form's three answers, computed from a request. Every number an
// answer shows is checked here to fit 64 bits, so that the text and the JSON
// writers answer alike or are refused alike.

#include "calcrequest.h"
#include "outcome.h"
#include "targetbudget.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::cli {

struct VideoRateAnswer {
    budget::TargetBudget budget;
    std::optional<budget::Correction> correction; // after an encode (--actual, --used)
    std::int64_t kbps = 0;                        // the rate to use: the next try's after an encode
    std::string nothingFits;                      // why there is no rate; empty when there is one
    [[nodiscard]] bool Fits() const { return nothingFits.empty(); }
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
