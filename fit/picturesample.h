#pragma once

// The short sample encodes that --scale auto measures its candidates with
// (heightchoice.h): pieces spread through the cut, each read on its own
// (input seeking, so that a sample decodes little more than itself), put
// end to end, encoded
// in one pass at the budgeted rate at a candidate's size and frame rate,
// then compared with the same pieces of the source at the source's size, as
// the kept file is (picturequality.h).

#include "fitplan.h"
#include "fitrequest.h"
#include "rational.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

// The samples' length: a tenth of the picture, at most 6 s and at least
// 1 s (or the whole of a shorter one), in up to three pieces from the
// middles of its thirds. Each candidate measured costs one encode of that
// much at its size and one comparison at the source's. On 4 to 9 s clips
// (scale_bench, synthetic and world) the 2 to 6 samples took 24 % to 71 %
// of the job's wall time, about half on the whole; a clip of ten minutes or
// more, whose samples stop growing at 6 s, should spend a few per cent
// (not measured).
struct SampleSpan {
    budget::Rational pieceSeconds;
    budget::Rational periodSeconds; // a piece from the middle of each
    int pieces = 1;
    [[nodiscard]] budget::Rational TotalSeconds() const {
        return pieceSeconds * budget::Rational(pieces);
    }
};

[[nodiscard]] SampleSpan SampleSpanOf(const budget::Rational& videoSeconds);

// The sample at `candidate` of `plan` (the plan at the source's size) at
// `videoKbps`, written to `sample` as Matroska.
[[nodiscard]] std::vector<std::string> SampleEncodeCommand(const FitRequest& request,
                                                           const FitPlan& plan,
                                                           const HeightCandidate& candidate,
                                                           budget::Int128 videoKbps,
                                                           const std::filesystem::path& sample);

// The made sample's video bits over what `videoKbps` gives `span` (its
// sampleRateShare, heightchoice.h), read from its Matroska block headers;
// nothing when it cannot be read.
[[nodiscard]] std::optional<budget::Rational> SampleRateShare(const std::filesystem::path& sample,
                                                              const SampleSpan& span,
                                                              budget::Int128 videoKbps);

// The comparison of `sample` with the source's same pieces; ffmpeg prints
// the figure on its standard error (ReadSsim). `plan` is the plan at the
// source's size; a halved rate's frames are each shown twice, as a player
// would, so that motion lost counts.
[[nodiscard]] std::vector<std::string> SampleSsimCommand(const FitRequest& request,
                                                         const FitPlan& plan,
                                                         const HeightCandidate& candidate,
                                                         const std::filesystem::path& sample);

} // namespace quillmere::fit
