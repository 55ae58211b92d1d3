#pragma once

// The answers as plain text on stdout: the answer on the first line, as a
// script reads it, and the notes that qualify it on lines of their own.

#include "bitratemodel.h"
#include "calcrequest.h"
#include "targetanswers.h"
#include "targetpresets.h"

#include <iosfwd>

namespace quillmere::cli {

void WriteWindowText(std::ostream& out, const VideoBitrateResult& result);
// The rate (or, after an encode that fits, that it fits), with --ffmpeg the
// command pair, then the notes. Only for an answer that fits.
void WriteVideoRateText(std::ostream& out, const TargetRequest& request,
                        const VideoRateAnswer& answer);
void WriteSizeText(std::ostream& out, const TargetRequest& request, const SizeAnswer& answer);
void WriteLongestText(std::ostream& out, const TargetRequest& request, const LongestAnswer& answer);
void WriteTargetListText(std::ostream& out, const budget::TargetPresetList& list);

} // namespace quillmere::cli
