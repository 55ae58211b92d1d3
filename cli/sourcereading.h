#pragma once

// Reading the source (--from) on the terminal: a long read (every packet of
// a Matroska file, say) shows how far it is on stderr when that is a
// terminal, and Ctrl+C, SIGTERM or SIGHUP ends it cleanly, ffprobe with it.

#include "outcome.h"
#include "sourceprobe.h"

#include <ostream>
#include <string>

namespace quillmere::cli {

struct SourceRead {
    fit::ProbeResult result;
    int stopSignal = 0; // the signal that cancelled the read, or 0
};

// `terminal`: stderr is a terminal, so the progress is drawn as a bar there
// (and cleared at the end); elsewhere nothing is drawn.
[[nodiscard]] SourceRead ReadSource(const std::string& path, const std::string& ffprobe,
                                    std::ostream& err, bool terminal);

// The outcome of a read that failed (Cancelled by `stopSignal`).
[[nodiscard]] Outcome OutcomeOfRead(const fit::ProbeError& error, int stopSignal);

} // namespace quillmere::cli
