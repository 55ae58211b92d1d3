// Any bytes into the readers of ffprobe's outputs: the JSON before the first
// NUL byte, the packet listing after it. None may crash or throw; what they
// accept must be whole, and the listing must count the same however it is cut
// into pieces.

#include "packettally.h"
#include "probereading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

using namespace quillmere::fit;
using quillmere::budget::Rational;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckTally(const PacketTally& tally) {
    Require(tally.Failed() != tally.Error().empty());
    Require(tally.Streams().size() <= PacketTally::kMaxStreams);
    for (const auto& [index, stream] : tally.Streams()) {
        Require(index >= 0 && stream.packets > 0 && stream.bytes >= 0);
        Require(stream.firstStartNs.has_value() == stream.lastEndNs.has_value());
        Require(!stream.firstStartNs || *stream.firstStartNs <= *stream.lastEndNs);
    }
}

bool SameCounts(const PacketTally& a, const PacketTally& b) {
    if (a.Error() != b.Error() || a.Streams().size() != b.Streams().size()) {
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

void CheckMedia(const SourceMedia& media) {
    Require(media.durationSeconds > Rational(0));
    Require(media.video.frames > 0 && media.video.bytes >= 0);
    Require(media.video.durationSeconds > Rational(0));
    Require(media.video.averageFrameRate > Rational(0));
    Require(media.video.sampleAspect > Rational(0));
    for (std::size_t i = 0; i < media.audio.size(); ++i) {
        const AudioStreamFacts& audio = media.audio[i];
        Require(audio.audioIndex == static_cast<int>(i));
        Require(audio.durationSeconds > Rational(0) && audio.bitsPerSecond >= Rational(0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view json = input.substr(0, split);
    const std::string_view listing =
        split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

    PacketTally whole;
    whole.Feed(listing);
    whole.Finish();
    CheckTally(whole);
    PacketTally pieces;
    for (std::size_t at = 0, length = 1; at < listing.size();
         at += length, length = length % 13 + 1) {
        pieces.Feed(listing.substr(at, length));
    }
    pieces.Finish();
    Require(SameCounts(whole, pieces));

    std::variant<StatedSource, ProbeError> stated = ReadStatedSource("fuzz.mkv", json);
    if (const ProbeError* error = std::get_if<ProbeError>(&stated)) {
        Require(!error->message.empty());
    } else {
        const ProbeResult result = CompleteWithPackets(std::get<StatedSource>(stated), whole);
        if (result.HasValue()) {
            CheckMedia(*result);
        } else {
            Require(!result.Error().message.empty());
        }
    }
    Require(ProberFailed("fuzz.mkv", input).message.size() < 400);
    return 0;
}
