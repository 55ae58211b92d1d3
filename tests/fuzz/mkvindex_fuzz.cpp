// Any bytes as a Matroska file: never a crash, a hang nor a read out of
// bounds; an index accepted holds what a file of that size can, and as the
// packets of a description that matches it, it counts what it states.

#include "indexfuzzing.h"
#include "indexreading.h"
#include "mkvindex.h"

#include <cstddef>
#include <cstdint>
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
    static_cast<void>(LooksLikeMatroska(input));
    const MkvRead read = ReadMkvIndex(input);
    if (const auto* error = std::get_if<std::string>(&read)) {
        Require(!error->empty());
        return 0;
    }
    Require(std::holds_alternative<MkvIndex>(read));
    const MkvIndex& index = std::get<MkvIndex>(read);
    Require(!index.tracks.empty());
    std::vector<std::string> streams;
    for (const MkvTrack& track : index.tracks) {
        Require(track.packets >= 0 && track.bytes >= 0);
        Require(track.bytes <= static_cast<std::int64_t>(size));
        Require(track.packets == 0
                    ? !track.firstStartNs && !track.lastEndNs && track.bytes == 0
                    : track.firstStartNs && track.lastEndNs && track.bytes >= track.packets);
        const char* kind = track.kind == MkvTrackKind::Video   ? "video"
                           : track.kind == MkvTrackKind::Audio ? "audio"
                                                               : "subtitle";
        streams.push_back(R"({"codec_type": ")" + std::string(kind) + R"("})");
    }
    streams.push_back(R"({"codec_type": "attachment"})");
    const std::variant<PacketTally, std::string> tally =
        TallyFromIndex(index, fuzzing::DescriptionOf(streams));
    Require(std::holds_alternative<PacketTally>(tally));
    for (std::size_t i = 0; i < index.tracks.size(); ++i) {
        fuzzing::RequireCounted(std::get<PacketTally>(tally), i, index.tracks[i].packets,
                                index.tracks[i].bytes);
    }
    return 0;
}
