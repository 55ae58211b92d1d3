#pragma once

// One ffprobe run that both describes a file and lists its packets
// (DescribedPacketsCommand): its JSON is read piece by piece as it arrives.
// The "packets" array comes first and may hold millions of entries; each is
// tallied as soon as it is whole (packettally.h) and dropped. Everything else
// (the streams, the format) is kept as the description, with the packets
// array left empty, for ReadStatedSource.
//
// Bounded: the description may not pass `maxDescriptionBytes`, a packet's
// entry 64 KiB, nor the nesting 64 levels. Anything that is not such JSON
// stops the reading with an error.

#include "packettally.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::fit {

class DescribedPackets {
public:
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024;
    static constexpr int kMaxDepth = 64;

    explicit DescribedPackets(std::size_t maxDescriptionBytes)
        : maxDescriptionBytes_(maxDescriptionBytes) {}

    // The next piece of the output; pieces may split it anywhere. After an
    // error, further pieces are ignored.
    void Feed(std::string_view piece);
    // The end of the output: an unfinished document is an error.
    void Finish();

    [[nodiscard]] bool Failed() const { return !error_.empty() || tally_.Failed(); }
    [[nodiscard]] std::string Error() const { return error_.empty() ? tally_.Error() : error_; }
    // The description passed its bound (also Failed()).
    [[nodiscard]] bool TooLong() const { return tooLong_; }

    [[nodiscard]] const std::string& Description() const { return description_; }
    [[nodiscard]] const PacketTally& Packets() const { return tally_; }

private:
    void Keep(char c);
    void ReadEntry();
    void Fail(std::string what);

    std::size_t maxDescriptionBytes_;
    std::string description_;
    std::string entry_;   // the packet entry being read
    std::string lastKey_; // the last string read at the top level (its first bytes)
    PacketTally tally_;
    std::array<char, kMaxDepth> open_{}; // the brackets open, outermost first
    int depth_ = 0;
    bool inPackets_ = false;   // inside the top-level "packets" array
    bool packetsSeen_ = false; // only the first such array is the listing
    bool inString_ = false;
    bool escaped_ = false;
    bool ended_ = false; // the top-level object closed
    bool tooLong_ = false;
    std::string error_;
};

} // namespace quillmere::fit
