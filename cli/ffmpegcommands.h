#pragma once

// The two-pass command pair that makes the file that was budgeted: the
// container's own video codec with the options the fit job gives it, the
// container counted, each audio track at its rate.

#include "targetbudget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::cli {

// Why the pair cannot be written for `container`; nothing when it can.
[[nodiscard]] std::optional<std::string> FfmpegCannotWrite(budget::Container container);

// The first and second pass at `videoKbps`, with INPUT and OUTPUT to replace;
// both keep their pass log under OUTPUT-2pass, so that jobs in one folder do
// not share one. `streams.container` must be one that FfmpegCannotWrite accepts.
[[nodiscard]] std::vector<std::string> FfmpegCommands(const budget::StreamSet& streams,
                                                      std::int64_t videoKbps);

} // namespace quillmere::cli
