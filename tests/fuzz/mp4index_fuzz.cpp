// Any bytes as an MP4 file's 'moov' box: never a crash nor a read out of
// bounds; an index accepted is whole, and as the packets of a description
// that matches it, it counts what it states.

#include "indexfuzzing.h"
#include "indexreading.h"
#include "mp4index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace quillmere::fit;
using fuzzing::Require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static_cast<void>(LooksLikeMp4(input));
    const std::variant<Mp4Index, std::string> read = ReadMp4Index(input);
    if (const auto* error = std::get_if<std::string>(&read)) {
        Require(!error->empty());
        return 0;
    }
    const Mp4Index& index = std::get<Mp4Index>(read);
    Require(!index.tracks.empty());
    std::vector<std::string> streams;
    std::int64_t furthest = 0;
    for (const Mp4Track& track : index.tracks) {
        Require(track.samples >= 0 && track.bytes >= 0 && track.span >= 0);
        Require(track.timescale > 0 && track.dataEnd >= 0);
        Require(track.samples > 0 || track.bytes == 0);
        furthest = std::max(furthest, track.dataEnd);
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", track.trackId);
        streams.push_back(R"({"id": ")" + std::string(id) + R"(", "nb_frames": ")" +
                          std::to_string(track.samples) + R"("})");
    }
    const std::variant<PacketTally, std::string> tally =
        TallyFromIndex(index, fuzzing::DescriptionOf(streams), StatedSource{}, furthest);
    if (const auto* packets = std::get_if<PacketTally>(&tally)) {
        for (std::size_t i = 0; i < index.tracks.size(); ++i) {
            const StreamPackets* counted = fuzzing::RequireCounted(
                *packets, i, index.tracks[i].samples, index.tracks[i].bytes);
            Require(counted == nullptr || *counted->firstStartNs <= *counted->lastEndNs);
        }
    }
    return 0;
}
