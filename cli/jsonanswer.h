#pragma once

// --json: each answer as one JSON object (the named targets as an array).
// Whole quantities are JSON integers; others are rounded to 3 decimals.

#include "bitratemodel.h"
#include "calcrequest.h"
#include "targetanswers.h"
#include "targetpresets.h"

#include <iosfwd>

namespace quillmere::cli {

void WriteWindowJson(std::ostream& out, const VideoBitrateResult& result);
// Also when nothing fits: the budget, with "video_kbps": null.
void WriteVideoRateJson(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer);
void WriteSizeJson(std::ostream& out, const TargetRequest& request, const SizeAnswer& answer);
void WriteLongestJson(std::ostream& out, const TargetRequest& request, const LongestAnswer& answer);
void WriteTargetListJson(std::ostream& out, const budget::TargetPresetList& list);

} // namespace quillmere::cli
