#pragma once

// What the Fit window's controls say, as plain data: the source (read from a
// file, or its facts typed where no file can be read), the limit and the
// choices. The window keeps one and asks budgetpreview.h what it gives.

#include "containermodel.h"
#include "fitrequest.h"
#include "rational.h"
#include "sourcemedia.h"
#include "targetbudget.h"
#include "typedsource.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fitwindow {

struct FitForm {
    std::optional<fit::SourceMedia> source; // the file opened, as read
    std::optional<TypedSource> typed;       // used when there is no source
    budget::Int128 limitBytes = 0;
    std::string limitName; // the named target, or the size as typed
    budget::Container container = budget::Container::Mp4;
    std::optional<budget::VideoCodec> videoCodec; // none: the container's own
    std::vector<fit::AudioTrackChoice> audio;     // one per audio track of the source
    budget::Rational marginPercent = budget::kDefaultMarginPercent;
    std::optional<int> height; // a lower height to encode at
    // Without a height: the one that looks best at the budget, chosen by
    // sample encodes (fit/heightchoice.h), rather than the source's own.
    bool autoHeight = true;
    std::filesystem::path output;
    bool evenIfItFits = false; // make a file although the source is within the limit
    bool shrink = false;       // lower the audio, the height and the frame rate until it fits
};

// The engine's request for the form's source; the programs are found on PATH.
[[nodiscard]] fit::FitRequest RequestOf(const FitForm& form);

} // namespace quillmere::fitwindow
