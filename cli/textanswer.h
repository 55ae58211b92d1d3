#pragma once

// The answers as plain text on stdout: one line each, as a script reads it.

#include "bitratemodel.h"
#include "calcrequest.h"
#include "targetanswers.h"
#include "targetpresets.h"

#include <iosfwd>

namespace quillmere::cli {

void WriteWindowText(std::ostream& out, const VideoBitrateResult& result);
// The rate, and with --ffmpeg the command pair. Only for an answer that fits.
void WriteVideoRateText(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer);
void WriteSizeText(std::ostream& out, const SizeAnswer& answer);
void WriteLongestText(std::ostream& out, const LongestAnswer& answer);
void WriteTargetListText(std::ostream& out, const budget::TargetPresetList& list);

} // namespace quillmere::cli
