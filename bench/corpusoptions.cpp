#include "corpusoptions.h"

#include "mediaformats.h"

#include <cstdio>

namespace quillmere::bench {

bool CorpusOptions::Named(std::string_view name) const {
    return clips.empty() ||
           ("," + clips + ",").find("," + std::string(name) + ",") != std::string::npos;
}

std::optional<CorpusOptions> ReadCorpusOptions(int argc, char** argv, std::string_view program) {
    CorpusOptions options;
    options.preset = std::string(budget::kDefaultPreset);
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--quick") {
            options.quick = true;
        } else if (word == "--preset" && i + 1 < argc) {
            options.preset = argv[++i];
        } else if (word == "--clip" && i + 1 < argc) {
            options.clips = argv[++i];
        } else if (word == "--corpus" && i + 1 < argc) {
            options.corpus = argv[++i];
        } else if (word == "--world" && i + 1 < argc) {
            options.world = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %.*s [--quick] [--preset NAME] [--clip NAMES] [--corpus DIR] "
                         "[--world DIR]\n",
                         static_cast<int>(program.size()), program.data());
            return std::nullopt;
        }
    }
    return options;
}

} // namespace quillmere::bench
