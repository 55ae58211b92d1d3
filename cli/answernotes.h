#pragma once

// What qualifies a target-form answer, said by every writer alike: a margin
// below the encoders' measured miss (or the default one), and a
// container left out, so that no file is planned over the limit in silence.

#include "calcrequest.h"

#include <optional>
#include <string>

namespace quillmere::cli {

// The margin is the default one.
[[nodiscard]] bool MarginIsDefault(const TargetRequest& request);
// "first tries measured at least 0.14% of the limit under their budget": the
// encoders' miss as the benchmark measured it (kMeasuredEncoderMissPercent).
[[nodiscard]] std::string MeasuredMissText();
// A margin of 0, or one below a measured miss over the budget: the file may
// come out over the limit.
[[nodiscard]] bool MarginBelowMeasuredMiss(const budget::Rational& marginPercent);
// "margin: 1% of the limit by default, ...": for the default margin and for
// one below the encoders' measured miss; nothing for another given margin.
[[nodiscard]] std::optional<std::string> MarginNote(const TargetRequest& request);

[[nodiscard]] bool ContainerOverheadCounted(const TargetRequest& request);
// "no container overhead counted: give --container", when none was given.
[[nodiscard]] std::optional<std::string> ContainerNote(const TargetRequest& request);

} // namespace quillmere::cli
