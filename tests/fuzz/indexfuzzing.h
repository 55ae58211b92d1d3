#pragma once

// What the fuzz targets of the file indexes share: the description of an
// index's tracks as ffprobe would give it, and the check that the tally made
// from the two counts each track as its index states it.

#include "packettally.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillmere::fit::fuzzing {

// Aborts, for libFuzzer to report the input, where a property does not hold.
inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// ffprobe's description of `streams`, each a JSON object's text.
inline std::string DescriptionOf(const std::vector<std::string>& streams) {
    std::string json = R"({"streams": [)";
    for (std::size_t i = 0; i < streams.size(); ++i) {
        json += (i == 0 ? "" : ",") + streams[i];
    }
    return json + "]}";
}

// Stream `stream` of `tally` holds the `packets` and `bytes` its index
// states; a track without packets has no entry, as a listing leaves it out.
// The entry, for checks of a reader's own.
inline const StreamPackets* RequireCounted(const PacketTally& tally, std::size_t stream,
                                           std::int64_t packets, std::int64_t bytes) {
    const StreamPackets* counted = tally.Find(static_cast<int>(stream));
    Require(packets == 0
                ? counted == nullptr
                : counted != nullptr && counted->packets == packets && counted->bytes == bytes);
    return counted;
}

} // namespace quillmere::fit::fuzzing
