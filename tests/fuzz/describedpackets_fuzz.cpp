// Any bytes as the output of ffprobe's described-packets run: never a crash,
// the description within its bound, the same result however the output is
// cut into pieces, and what is accepted read on into a file's facts.

#include "describedpackets.h"
#include "probereading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

using namespace quillmere::fit;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr std::size_t kBound = 2048;

bool SameTally(const PacketTally& a, const PacketTally& b) {
    if (a.Error() != b.Error() || a.Streams().size() != b.Streams().size() ||
        a.FurthestPos() != b.FurthestPos()) {
        return false;
    }
    for (const auto& [index, stream] : a.Streams()) {
        const StreamPackets* other = b.Find(index);
        if (other == nullptr || other->packets != stream.packets || other->bytes != stream.bytes ||
            other->firstStartNs != stream.firstStartNs || other->lastEndNs != stream.lastEndNs) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DescribedPackets whole(kBound);
    whole.Feed(input);
    whole.Finish();
    DescribedPackets pieces(kBound);
    for (std::size_t at = 0, length = 1; at < input.size(); at += length, length = length % 7 + 1) {
        pieces.Feed(input.substr(at, length));
    }
    pieces.Finish();

    Require(whole.Failed() == !whole.Error().empty());
    Require(whole.Description().size() <= kBound);
    Require(whole.Error() == pieces.Error() && whole.Description() == pieces.Description());
    Require(SameTally(whole.Packets(), pieces.Packets()));
    if (!whole.Failed()) {
        const std::variant<StatedSource, ProbeError> stated =
            ReadStatedSource("fuzz.mkv", whole.Description());
        if (const auto* source = std::get_if<StatedSource>(&stated)) {
            const ProbeResult result = CompleteWithPackets(*source, whole.Packets());
            Require(result.HasValue() || !result.Error().message.empty());
        }
    }
    return 0;
}
