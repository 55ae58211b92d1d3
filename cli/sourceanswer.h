#pragma once

// What was read from the file of --from, and what the encode will hold, as
// --explain shows it before the budget.

#include "fitplan.h"
#include "outcome.h"
#include "sourcemedia.h"

#include <ostream>

namespace quillmere::cli {

void WriteSourceExplanation(std::ostream& out, const fit::SourceMedia& source,
                            const fit::FitPlan& plan);

// The exit outcome for a file that cannot be used.
[[nodiscard]] Outcome OutcomeOf(fit::ProbeFailure failure);

} // namespace quillmere::cli
