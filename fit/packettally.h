#pragma once

// Per-stream packet counts, byte sums and time spans from ffprobe's packet
// listing (`-show_entries <PacketTally::kEntries> -of csv=p=0`), read piece by
// piece as it arrives: a film's listing has hundreds of thousands of lines,
// and only one unfinished line and one entry per stream are ever held.
//
// A line is "stream_index,pts_time,duration_time,size" (ffprobe's own order
// of the fields). A packet with side data ends its line with an empty field
// for each side-data section and is followed by an empty line; both are
// accepted. A time is a decimal number of seconds or "N/A". Anything else
// stops the tally with an error naming the line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::fit {

struct StreamPackets {
    std::int64_t packets = 0;
    std::int64_t bytes = 0;
    // The earliest start and the latest end (start + duration) of the packets
    // that carry a time, in nanoseconds; nothing while none has.
    std::optional<std::int64_t> firstStartNs;
    std::optional<std::int64_t> lastEndNs;
};

class PacketTally {
public:
    // What the listing is asked to show.
    static constexpr std::string_view kEntries = "packet=stream_index,pts_time,duration_time,size";
    // Longer lines are errors: a real one is about 40 characters.
    static constexpr std::size_t kMaxLineLength = 256;
    // More distinct streams than this are an error.
    static constexpr std::size_t kMaxStreams = 1024;

    // The next piece of the listing; pieces may split lines anywhere. After an
    // error, further pieces are ignored.
    void Feed(std::string_view piece);
    // The end of the listing: reads a last line that has no newline.
    void Finish();

    // One packet whose fields come from elsewhere (ffprobe's JSON): the same
    // fields and checks as a line's, "N/A" for a time not known. `pos` is its
    // place in the file, or "N/A". `shown` names the packet in an error.
    void Add(std::string_view stream, std::string_view start, std::string_view duration,
             std::string_view size, std::string_view pos, std::string_view shown);

    // A stream's totals known without a listing (from the file's own index);
    // they replace what was counted for it.
    void Record(int streamIndex, const StreamPackets& totals) { streams_[streamIndex] = totals; }

    [[nodiscard]] bool Failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }

    // Nothing for a stream with no packet in the listing.
    [[nodiscard]] const StreamPackets* Find(int streamIndex) const;
    [[nodiscard]] const std::map<int, StreamPackets>& Streams() const { return streams_; }
    // The furthest place in the file a packet was at, from the packets'
    // positions; nothing when none stated one.
    [[nodiscard]] std::optional<std::int64_t> FurthestPos() const { return furthestPos_; }

private:
    void ReadLine(std::string_view line);
    void Fail(std::string_view line, std::string_view what);
    void Count(std::string_view stream, std::string_view start, std::string_view duration,
               std::string_view size, std::string_view line);

    std::string partial_; // the unfinished last line of what was fed
    std::map<int, StreamPackets> streams_;
    std::int64_t lineNumber_ = 0;
    std::optional<std::int64_t> furthestPos_;
    bool counted_ = false; // fed by Add(): errors name packets, not lines
    std::string error_;
};

} // namespace quillmere::fit
