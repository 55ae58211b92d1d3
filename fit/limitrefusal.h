#pragma once

// A limit too small for the least picture the encoder makes: the least limit
// that would do, and the refusal in words. The plan refuses so before any
// work, on the audio as budgeted; the job again after the audio pass, on the
// audio as encoded, which may come out above its budget.

#include "fitplan.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

// The least video rate the plan's encoder keeps to at its picture and frames.
[[nodiscard]] budget::Int128 LeastVideoKbpsOf(const FitPlan& plan);

// The least limit under which `streams` still give `leastKbps` of video.
[[nodiscard]] budget::Int128 LeastLimit(const budget::StreamSet& streams, budget::Int128 leastKbps,
                                        const budget::Rational& marginPercent);

// Why `limitBytes` is too small for `streams` (the plan's, or with the
// measured audio) at `leastKbps`: the least picture, the audio named by
// `audioWords` ("the audio") at `audioBitsPerSecond` (one a kept track), the
// least limit, and the least limit with no audio.
[[nodiscard]] std::string LimitTooSmallText(const FitPlan& plan, const budget::StreamSet& streams,
                                            budget::Int128 limitBytes,
                                            const budget::Rational& marginPercent,
                                            budget::Int128 leastKbps, std::string_view audioWords,
                                            const std::vector<budget::Int128>& audioBitsPerSecond);

} // namespace quillmere::fit
