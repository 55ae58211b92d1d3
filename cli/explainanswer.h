#pragma once

// --explain: the budget line by line, each part with what it is made of, so
// that a reader can follow the answer that is printed after it.

#include "calcrequest.h"
#include "targetanswers.h"

#include <iosfwd>

namespace quillmere::cli {

void WriteVideoRateExplanation(std::ostream& out, const TargetRequest& request,
                               const VideoRateAnswer& answer);
void WriteSizeExplanation(std::ostream& out, const TargetRequest& request,
                          const SizeAnswer& answer);

} // namespace quillmere::cli
