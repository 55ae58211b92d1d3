#pragma once

// The target form from a video file (--from): the words read into a request
// of the make-it-fit engine. What the file says comes later, from the probe;
// here every word is checked on its own and against the others.

#include "commandline.h"
#include "fitrequest.h"
#include "outcome.h"

#include <filesystem>

namespace quillmere::cli {

struct SourceRequest {
    fit::FitRequest fit;
    bool encode = false;         // --encode: make the file; else only the rate
    bool containerGiven = false; // a container from --container or OUT's name
    bool explain = false;
    bool json = false;
};

// `installedTargets` is the named-targets file beside the program.
[[nodiscard]] OrRefusal<SourceRequest>
ReadSourceRequest(const GivenWords& given, const std::filesystem::path& installedTargets);

} // namespace quillmere::cli
