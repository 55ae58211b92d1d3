#pragma once

// Making the file on the terminal: the fit job run to its end, its progress
// on stderr (a bar on a terminal, plain lines elsewhere), Ctrl+C, SIGHUP and
// SIGTERM turned into a clean cancel, and the job's end into an outcome.

#include "fitjob.h"
#include "outcome.h"

#include <ostream>

namespace quillmere::cli {

struct EncodeEnd {
    Outcome outcome = Outcome::Answered;
    std::string message; // for stderr, when it did not fit
};

// `terminal`: stderr is a terminal, so the progress is drawn as a bar.
// The last line on `out` says the size, the limit, how full the file is and
// how many tries it took.
// With `explain`, --scale auto's sizes are listed on `out` once chosen, with
// their figures and the reason for the choice.
[[nodiscard]] EncodeEnd RunEncode(const fit::FitRequest& request, const fit::FitPlan& plan,
                                  std::ostream& out, std::ostream& err, bool terminal,
                                  bool explain = false);

// --scale auto's sizes as measured, and the one chosen: for --explain.
void WriteHeightChoice(std::ostream& out, const fit::JobResult& result);

// The outcome of a job's end (and of the signal that stopped it).
[[nodiscard]] Outcome OutcomeOf(fit::JobEnd end, int stopSignal);

// One line of progress: "try 2, second pass  45 %  1.9x  0:12 left".
[[nodiscard]] std::string ProgressLine(const fit::JobProgress& progress);

} // namespace quillmere::cli
