#pragma once

// The world corpus: the files tests/world/make-world-corpus makes, for the
// benchmarks that run over them (--world DIR).

#include "containermodel.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::bench {

struct WorldClip {
    std::string_view name; // as the benchmarks print it: "world-phone"
    std::string_view file; // in the corpus folder, as make-world-corpus names it
    // The containers world_fit makes it into, the first its own or nearest.
    std::vector<budget::Container> containers;
};

const std::vector<WorldClip>& WorldClips();

// The clip's name without its "world-": what it is, for the groups.
std::string_view WorldKind(const WorldClip& clip);

// Makes the corpus in `folder` with make-world-corpus when the file of a
// clip that `wanted` picks is missing there, after a line saying so on
// stdout. False, with `error`, when the script fails.
bool HaveWorldCorpus(const std::filesystem::path& folder,
                     const std::function<bool(const WorldClip&)>& wanted, std::string& error);

} // namespace quillmere::bench
