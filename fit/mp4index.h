#pragma once

// The sample tables of an MP4 or QuickTime file (its 'moov' box): what each
// track holds, read from the index the muxer wrote, without reading the
// samples themselves. For a 1 GB camera file this is a few hundred kB to read
// instead of the whole file.
//
// Only what the index states for certain is given: a fragmented file (its
// samples described in 'moof' boxes along the file), a compressed index, or
// any table that does not add up is refused, and the caller reads the packets
// instead. Every count read from the file is checked against the bytes that
// hold its entries before any entry is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::fit {

struct Mp4Track {
    std::uint32_t trackId = 0;   // tkhd's
    std::int64_t samples = 0;    // stsz's (or stz2's) count
    std::int64_t bytes = 0;      // the sum of the samples' sizes
    std::int64_t dataEnd = 0;    // the furthest byte of the file a sample reaches
    std::uint32_t timescale = 0; // mdhd's units a second
    std::int64_t span = 0;       // the samples' durations (stts) added, in timescale units
};

// The tracks in the order of their 'trak' boxes, which is FFmpeg's order of
// the streams.
struct Mp4Index {
    std::vector<Mp4Track> tracks;
};

// The payload of a 'moov' box (its header left off). An error says what is
// wrong, for a note; it is no fault of the file's that the caller reports.
[[nodiscard]] std::variant<Mp4Index, std::string> ReadMp4Index(std::string_view moov);

// The first bytes of a file look like an ISO media file: a box of a type
// such a file starts with ('ftyp', 'moov', 'mdat', 'free', 'skip', 'wide').
[[nodiscard]] bool LooksLikeMp4(std::string_view head);

// Most bytes of a 'moov' box that are read: a two-hour film's is a few MB.
inline constexpr std::int64_t kMaxMoovBytes = std::int64_t{256} << 20;

// The payload of the file's top-level 'moov' box, found by walking the
// top-level boxes' headers; nothing, with `why` set, when there is none or it
// cannot be read whole.
[[nodiscard]] std::optional<std::string> ReadMoovBox(const std::string& path, std::string& why);

} // namespace quillmere::fit
