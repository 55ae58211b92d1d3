#pragma once

// The options the corpus benchmarks share: [--quick] [--preset NAME]
// [--clip NAMES] [--corpus DIR] [--world DIR].

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::bench {

struct CorpusOptions {
    bool quick = false;
    std::string preset;
    std::string clips; // --clip's comma-separated names; empty: every clip
    std::optional<std::filesystem::path> corpus;
    std::optional<std::filesystem::path> world;

    // Whether --clip names `name`, or names nothing.
    [[nodiscard]] bool Named(std::string_view name) const;
};

// The options from the command line, each preset the encoders' default
// unless given; nothing, after the usage on stderr under `program`'s name,
// for a word it does not know.
[[nodiscard]] std::optional<CorpusOptions> ReadCorpusOptions(int argc, char** argv,
                                                             std::string_view program);

} // namespace quillmere::bench
