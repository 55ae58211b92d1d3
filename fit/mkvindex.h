#pragma once

// The packets of a Matroska or WebM file, counted from its block headers:
// the file's EBML elements are walked (Segment, Info, Tracks, Cluster,
// SimpleBlock and BlockGroup), and of each block only its header is read
// (track, time, lacing); the frames themselves are skipped over. A 1 GB film
// costs a few hundred thousand small reads instead of the whole file.
//
// The packets are counted as FFmpeg's demuxer hands them out: one a laced
// frame, in the bytes of the frame; times from the cluster's and the block's
// timecodes in the segment's TimecodeScale, less the track's CodecDelay. A
// block's end is its BlockDuration, else its track's DefaultDuration; where
// neither is stated (audio, as FFmpeg writes it), the last block is taken to
// last as long as the gap before it. ffprobe takes the codec's frame length
// instead; the two ends agree within a tick for Vorbis, MP3, Opus, AAC and AC-3
// as FFmpeg writes them, and within a frame where the last frame is short
// (FLAC, PCM) or ffprobe knows no length for it (ALAC).
//
// Only what is certain is given. Anything the demuxer would hand out
// differently (compressed or encrypted tracks, a track time scale, codecs
// whose packets it rewrites), any size that reaches past the element holding
// it or the file, and anything unexpected is refused with the reason; the
// caller then reads the packets with ffprobe. Sizes are checked against the
// file and the parent, elements are counted, and the walk never goes back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::fit {

enum class MkvTrackKind { Video, Audio, Subtitle };

struct MkvTrack {
    std::uint64_t number = 0; // TrackNumber, as blocks name it
    MkvTrackKind kind = MkvTrackKind::Video;
    std::string codec;        // CodecID ("V_VP9", "A_OPUS")
    std::int64_t packets = 0; // frames, laced ones counted one by one
    std::int64_t bytes = 0;   // the frames' bytes, lace headers left out
    // The earliest packet's start and the latest end, in nanoseconds; nothing
    // while the track has no packet.
    std::optional<std::int64_t> firstStartNs;
    std::optional<std::int64_t> lastEndNs;
};

// The tracks in the order of their TrackEntry elements, which is FFmpeg's
// order of the streams.
struct MkvIndex {
    std::vector<MkvTrack> tracks;
};

// The file's first bytes are an EBML header.
[[nodiscard]] bool LooksLikeMatroska(std::string_view head);

// Where the bytes come from: a file read with pread, or bytes in memory.
class MkvBytes {
public:
    virtual ~MkvBytes() = default;
    [[nodiscard]] virtual std::int64_t Size() const = 0;
    // Up to `size` bytes at `offset` (within Size()) into `into`; how many
    // were read, or -1 on an error.
    virtual std::int64_t ReadAt(std::int64_t offset, char* into, std::size_t size) = 0;
};

struct MkvReadControl {
    // The share of the file walked, from 0 to 1, at most once for each 1 %.
    std::function<void(double)> progress;
    // Asked every few thousand elements; true ends the walk.
    std::function<bool()> stop;
};

struct MkvStopped {};

// Most elements walked: a two-hour film has about a million.
inline constexpr std::int64_t kMaxMkvElements = std::int64_t{1} << 26;

// The index, why it cannot be had (for a note), or that `control.stop` ended
// the walk.
using MkvRead = std::variant<MkvIndex, std::string, MkvStopped>;

[[nodiscard]] MkvRead ReadMkvIndex(MkvBytes& bytes, const MkvReadControl& control = {});
// The same over bytes in memory.
[[nodiscard]] MkvRead ReadMkvIndex(std::string_view file, const MkvReadControl& control = {});
// The same over the file at `path`, which must be a regular file.
[[nodiscard]] MkvRead ReadMkvIndexFile(const std::string& path, const MkvReadControl& control = {});

} // namespace quillmere::fit
