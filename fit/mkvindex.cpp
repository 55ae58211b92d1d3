/*
 * Walks a Matroska or WebM file's element tree once, reading element and block headers but never
 * frame data, to count each track's packets and bytes and find its first start and last end in
 * nanoseconds. Run checks the EBML header, skips Void elements to the single segment, then reads
 * its children in order. Info and Tracks must come before the first cluster, since each block is
 * timed with the segment's scale and charged to a track already described. All reads go through
 * Window, a 4096-byte cache over an MkvBytes source held in memory or in a regular file. A walk
 * ends with the index, the first error met, or MkvStopped when the caller's stop callback asks.
 */
#include "mkvindex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::fit {
namespace {

using Error = std::string;

// Element IDs, their length markers kept, as the file writes them.
constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimecodeScale = 0x2AD7B1;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kTrackTimecodeScale = 0x23314F;
constexpr std::uint32_t kCodecDelay = 0x56AA;
constexpr std::uint32_t kContentEncodings = 0x6D80;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kClusterTimecode = 0xE7;
constexpr std::uint32_t kClusterPosition = 0xA7;
constexpr std::uint32_t kClusterPrevSize = 0xAB;
constexpr std::uint32_t kSilentTracks = 0x5854;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint32_t kBlockDuration = 0x9B;
constexpr std::uint32_t kEncryptedBlock = 0xAF;
constexpr std::uint32_t kVoid = 0xEC;
constexpr std::uint32_t kCrc32 = 0xBF;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kCues = 0x1C53BB6B;
constexpr std::uint32_t kAttachments = 0x1941A469;
constexpr std::uint32_t kChapters = 0x1043A770;
constexpr std::uint32_t kTags = 0x1254C367;

constexpr std::int64_t kDefaultTimecodeScale = 1'000'000; // ns a tick
// 2^62: byte counts and nanosecond times are kept below this, so adding one more block's bytes or
// one more duration to a value under it stays within int64.
constexpr std::int64_t kMost = std::int64_t{1} << 62;
// One day in ns, 8.64e13; 256 frames of it come to about 2.2e16, so multiplying a default duration
// by a lace's frame count stays far within uint64.
constexpr std::uint64_t kMostFrameNs = std::uint64_t{86'400} * 1'000'000'000;

// Codecs whose packets FFmpeg hands out as the blocks hold them. Others
// (WavPack, ProRes, ASS, WebVTT, RealAudio, ...) are rewritten or split by
// the demuxer, and their packets are read with ffprobe.
constexpr std::array<std::string_view, 32> kPlainCodecs{"V_MPEG4/ISO/AVC", "V_MPEGH/ISO/HEVC",
                                                        "V_VP8",           "V_VP9",
                                                        "V_AV1",           "V_MPEG4/ISO/ASP",
                                                        "V_MPEG4/ISO/SP",  "V_MPEG4/ISO/AP",
                                                        "V_MPEG1",         "V_MPEG2",
                                                        "V_THEORA",        "V_MS/VFW/FOURCC",
                                                        "V_MJPEG",         "V_FFV1",
                                                        "A_OPUS",          "A_VORBIS",
                                                        "A_AAC",           "A_MPEG/L2",
                                                        "A_MPEG/L3",       "A_AC3",
                                                        "A_EAC3",          "A_DTS",
                                                        "A_FLAC",          "A_PCM/INT/LIT",
                                                        "A_PCM/INT/BIG",   "A_PCM/FLOAT/IEEE",
                                                        "A_TRUEHD",        "A_ALAC",
                                                        "S_TEXT/UTF8",     "S_VOBSUB",
                                                        "S_HDMV/PGS",      "S_DVBSUB"};

// Codec IDs must match a table entry exactly, case included; only the AAC prefix is matched
// loosely.
bool PlainCodec(std::string_view codec) {
    // "A_AAC/MPEG4/LC" and the like are AAC as well.
    if (codec.starts_with("A_AAC/")) {
        return true;
    }
    return std::find(kPlainCodecs.begin(), kPlainCodecs.end(), codec) != kPlainCodecs.end();
}

// The file's bytes through a small window: most element and block headers
// lie in the window the previous one was read into, and a frame's bytes are
// never read.
class Window {
public:
    // The largest piece asked for is 12 bytes (an element header), so one window holds many
    // headers in a row.
    static constexpr std::size_t kBytes = 4096;

    // The size is taken once, and every read is bounded by this figure; what the source does
    // afterwards is not seen.
    explicit Window(MkvBytes& bytes) : bytes_(bytes), size_(bytes.Size()) {}

    [[nodiscard]] std::int64_t FileSize() const { return size_; }

    // `count` bytes (at most kBytes) at `at`, all within the file; nothing on
    // a read error or a short file.
    const char* Get(std::int64_t at, std::size_t count) {
        // Written as count > size_ - at rather than at + count > size_, so that a huge `at` cannot
        // overflow.
        if (at < 0 || count > kBytes || at > size_ ||
            static_cast<std::int64_t>(count) > size_ - at) {
            return nullptr;
        }
        // The bytes are already held, so no read is made.
        if (at >= start_ && at + static_cast<std::int64_t>(count) <= start_ + length_) {
            return buffer_.data() + (at - start_);
        }
        // A miss reads as far ahead as kBytes or the end of the file allows, though only `count`
        // bytes must arrive. At 10,000 in a 12,000-byte file that is 2,000 bytes.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(kBytes, size_ - at));
        std::size_t got = 0;
        // Short reads are repeated until `count` bytes are in. Each asks for the rest of `want`,
        // so the window may end anywhere between count and want.
        while (got < count) {
            const std::int64_t read = bytes_.ReadAt(at + static_cast<std::int64_t>(got),
                                                    buffer_.data() + got, want - got);
            if (read <= 0) {
                // A failed or empty read empties the window, so a buffer partly overwritten is
                // never served as a hit.
                length_ = 0;
                return nullptr;
            }
            got += static_cast<std::size_t>(read);
        }
        start_ = at;
        length_ = static_cast<std::int64_t>(got);
        return buffer_.data();
    }

private:
    MkvBytes& bytes_;
    std::int64_t size_;
    std::array<char, kBytes> buffer_{};
    // The window starts empty: with length_ at 0, no range is a hit.
    std::int64_t start_ = 0;
    std::int64_t length_ = 0;
};

// An element as Header reads it. `size` is empty for EBML's unknown size (all value bits set), and
// End() may only be called once the size is known.
struct Element {
    std::uint32_t id = 0;
    std::int64_t at = 0;   // where its header starts
    std::int64_t data = 0; // where its payload starts
    std::optional<std::int64_t> size;
    [[nodiscard]] std::int64_t End() const { return data + *size; }
};

// An EBML variable-length number at `bytes`: its length (1 to 8, from the
// first byte's leading zeros), 0 when the first byte is 0 or `left` is short.
std::size_t VintLength(const char* bytes, std::size_t left) {
    if (left == 0) {
        return 0;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 1;
    // Each leading zero bit adds a byte: 0x42 (0100 0010) gives 2 and 0x1A gives 4. A zero byte
    // runs the mask out and gives 9, which is refused below.
    for (unsigned mask = 0x80; mask != 0 && (first & mask) == 0; mask >>= 1) {
        ++length;
    }
    return length <= 8 && length <= left ? length : 0;
}

// The value of a length-`length` number, its marker bit taken off.
std::uint64_t VintValue(const char* bytes, std::size_t length) {
    // 0xFF >> length clears the marker and the zeros before it. For length 2 the mask is 0x3F, so
    // 0x40 0x05 reads as 5; for length 8 the first byte adds nothing.
    std::uint64_t value = static_cast<unsigned char>(bytes[0]) & (0xFFU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::uint64_t AllOnes(std::size_t length) {
    // Seven value bits a byte. A number equal to this, 0x7F for one byte, marks an unknown size.
    return (std::uint64_t{1} << (7 * length)) - 1;
}

// Holds a single walk's state: the element count, the time scale, the order flags and the tracks
// found, all changed by the Read methods as Run calls them in file order.
class Walk {
public:
    Walk(MkvBytes& bytes, const MkvReadControl& control) : window_(bytes), control_(control) {}

    MkvRead Run();

private:
    // The element whose header starts at `at`, within `end`; nothing, with
    // the error set, when the header is malformed or its size reaches past
    // `end`. An unknown size is left empty for the caller to allow or refuse.
    std::optional<Element> Header(std::int64_t at, std::int64_t end);
    // A known-size element's payload as an unsigned number of up to 8 bytes.
    std::optional<std::uint64_t> Unsigned(const Element& element);
    // Reads at most `most` bytes, cut at the first zero byte.
    std::optional<std::string> Text(const Element& element, std::size_t most);
    // Reads a 4- or 8-byte IEEE float, stored big-endian like any number.
    std::optional<double> Float(const Element& element);
    // Counts an element and asks the caller whether to stop.
    bool Counted(std::int64_t at);

    // Each returns false once Fail has set the error or a stop has been heeded, and callers pass
    // that straight up.
    bool ReadEbmlHeader(const Element& header);
    bool ReadInfo(const Element& info);
    bool ReadTracks(const Element& tracks);
    bool ReadTrackEntry(const Element& entry);
    // Returns where the walk goes on: the cluster's end, or for a cluster of
    // unknown size the first element that is none of its children.
    std::optional<std::int64_t> ReadCluster(const Element& cluster, std::int64_t segmentEnd);
    bool ReadBlockGroup(const Element& group, std::optional<std::uint64_t> clusterTime);
    bool ReadBlock(std::int64_t at, std::int64_t size, std::optional<std::uint64_t> clusterTime,
                   std::uint64_t blockDuration);
    // Only the first failure is kept, so a caller that fails again on the way out cannot hide the
    // reason found deeper down.
    bool Fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
        return false;
    }

    // What a track needs while its blocks are counted.
    struct Counting {
        MkvTrack track;
        // Nanoseconds a frame, 0 when the track gives none; used for blocks that state no
        // duration.
        std::uint64_t defaultDurationNs = 0;
        // Kept in ticks: rounded once when the track is read, then taken off every block's time.
        std::int64_t codecDelayTicks = 0;
        // The latest block of no stated duration, and the gap before it.
        std::optional<std::int64_t> lastUntimedTicks;
        std::int64_t untimedGapTicks = 0;
    };

    Window window_;
    const MkvReadControl& control_;
    // Elements counted so far; the stop check and the progress report run at every 4096th of them.
    std::int64_t elements_ = 0;
    int shownPercent_ = -1;
    bool stopped_ = false;
    Error error_;
    // Nanoseconds a tick. Only an Info before the first cluster can change it, so every block is
    // timed with one scale.
    std::int64_t timecodeScale_ = kDefaultTimecodeScale;
    // These two flags hold the order Info, Tracks, then clusters.
    bool tracksRead_ = false;
    bool clusterSeen_ = false;
    std::vector<Counting> tracks_;
};

// Reads up to 12 bytes, enough for a 4-byte ID and an 8-byte size. Near `end` it reads fewer, and
// VintLength refuses a number cut short by that.
std::optional<Element> Walk::Header(std::int64_t at, std::int64_t end) {
    const std::int64_t left = end - at;
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(12, left));
    const char* bytes = left > 0 ? window_.Get(at, count) : nullptr;
    if (bytes == nullptr) {
        Fail("an element's header is cut short at byte " + std::to_string(at));
        return std::nullopt;
    }
    const std::size_t idLength = VintLength(bytes, count);
    // IDs are kept with their markers in a uint32, so no ID longer than 4 bytes can be held;
    // 0x1A45DFA3 is 4 bytes long.
    if (idLength == 0 || idLength > 4) {
        Fail("an element at byte " + std::to_string(at) + " has no valid ID");
        return std::nullopt;
    }
    const std::size_t sizeLength = VintLength(bytes + idLength, count - idLength);
    if (sizeLength == 0) {
        Fail("an element's size at byte " + std::to_string(at) + " is malformed or cut short");
        return std::nullopt;
    }
    Element element;
    element.at = at;
    for (std::size_t i = 0; i < idLength; ++i) {
        element.id = element.id << 8 | static_cast<unsigned char>(bytes[i]);
    }
    element.data = at + static_cast<std::int64_t>(idLength + sizeLength);
    const std::uint64_t size = VintValue(bytes + idLength, sizeLength);
    // An all-ones size stays empty. Any other size must fit between the payload's start and `end`,
    // so no child can reach past its parent.
    if (size != AllOnes(sizeLength)) {
        if (size > static_cast<std::uint64_t>(end - element.data)) {
            Fail("an element at byte " + std::to_string(at) +
                 " reaches past the element that holds it, or the file");
            return std::nullopt;
        }
        element.size = static_cast<std::int64_t>(size);
    }
    return element;
}

// Reads big-endian, at any length from 0 to 8 bytes: 0x0F 0x42 0x40 reads as 1,000,000, and an
// empty payload as 0.
std::optional<std::uint64_t> Walk::Unsigned(const Element& element) {
    if (!element.size || *element.size > 8) {
        Fail("a number element at byte " + std::to_string(element.at) + " is longer than 8 bytes");
        return std::nullopt;
    }
    const char* bytes = window_.Get(element.data, static_cast<std::size_t>(*element.size));
    if (bytes == nullptr) {
        Fail("the file could not be read");
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < *element.size; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::optional<std::string> Walk::Text(const Element& element, std::size_t most) {
    if (!element.size || static_cast<std::uint64_t>(*element.size) > most) {
        Fail("a text element at byte " + std::to_string(element.at) + " is too long");
        return std::nullopt;
    }
    const char* bytes = window_.Get(element.data, static_cast<std::size_t>(*element.size));
    if (bytes == nullptr) {
        Fail("the file could not be read");
        return std::nullopt;
    }
    std::string text(bytes, static_cast<std::size_t>(*element.size));
    text.resize(std::strlen(text.c_str())); // EBML strings may be padded with zeros
    return text;
}

std::optional<double> Walk::Float(const Element& element) {
    // An unknown size compares unequal to both and is refused here.
    if (element.size != 4 && element.size != 8) {
        Fail("a float element at byte " + std::to_string(element.at) + " is not 4 or 8 bytes");
        return std::nullopt;
    }
    const std::optional<std::uint64_t> bits = Unsigned(element);
    if (!bits) {
        return std::nullopt;
    }
    // The integer holds the bytes in order of significance, so copying its low 4 bytes or all 8
    // gives the float: 0x3F800000 is 1.0.
    if (*element.size == 4) {
        float value = 0;
        const auto narrow = static_cast<std::uint32_t>(*bits);
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    }
    double value = 0;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

// Every element counts against kMaxMkvElements. The stop and progress callbacks are consulted only
// at multiples of 4096, and progress is sent only when the whole percent changes; byte 52,000 of
// 100,000 counts as 52.
bool Walk::Counted(std::int64_t at) {
    if (++elements_ > kMaxMkvElements) {
        return Fail("the file holds more elements than any real film");
    }
    if (elements_ % 4096 == 0) {
        if (control_.stop && control_.stop()) {
            // A stop sets no error, so Run can tell it from a failure and return MkvStopped.
            stopped_ = true;
            return false;
        }
        if (control_.progress && window_.FileSize() > 0) {
            const double fraction =
                static_cast<double>(at) / static_cast<double>(window_.FileSize());
            const int percent = static_cast<int>(fraction * 100);
            if (percent != shownPercent_) {
                shownPercent_ = percent;
                control_.progress(fraction);
            }
        }
    }
    return true;
}

bool Walk::ReadEbmlHeader(const Element& header) {
    // A header without DocType counts as Matroska; only "matroska" and "webm" are accepted.
    std::string docType = "matroska";
    for (std::int64_t at = header.data; at < header.End();) {
        const std::optional<Element> child = Header(at, header.End());
        if (!child || !Counted(at)) {
            return false;
        }
        if (!child->size) {
            return Fail("the EBML header holds an element of unknown size");
        }
        if (child->id == kDocType) {
            const std::optional<std::string> text = Text(*child, 64);
            if (!text) {
                return false;
            }
            docType = *text;
        }
        at = child->End();
    }
    if (docType != "matroska" && docType != "webm") {
        return Fail("the file is of EBML type \"" + docType + "\", not Matroska");
    }
    return true;
}

bool Walk::ReadInfo(const Element& info) {
    // A scale read after blocks had been timed would leave those blocks at the old scale.
    if (clusterSeen_) {
        return Fail("the segment's information comes after its first cluster");
    }
    for (std::int64_t at = info.data; at < info.End();) {
        const std::optional<Element> child = Header(at, info.End());
        if (!child || !Counted(at)) {
            return false;
        }
        if (!child->size) {
            return Fail("the segment's information holds an element of unknown size");
        }
        if (child->id == kTimecodeScale) {
            const std::optional<std::uint64_t> scale = Unsigned(*child);
            if (!scale) {
                return false;
            }
            // Zero is refused because the scale divides both the codec delay and kMost. More than
            // a second a tick is refused as well.
            if (*scale == 0 || *scale > 1'000'000'000) {
                return Fail("the segment's TimecodeScale is " + std::to_string(*scale) + " ns");
            }
            timecodeScale_ = static_cast<std::int64_t>(*scale);
        }
        at = child->End();
    }
    return true;
}

bool Walk::ReadTrackEntry(const Element& entry) {
    // The track is built in a local Counting and added only once every check has passed. Children
    // not named in the switch are skipped.
    Counting counting;
    std::optional<std::uint64_t> type;
    std::optional<std::string> codec;
    std::uint64_t codecDelayNs = 0;
    for (std::int64_t at = entry.data; at < entry.End();) {
        const std::optional<Element> child = Header(at, entry.End());
        if (!child || !Counted(at)) {
            return false;
        }
        if (!child->size) {
            return Fail("a track entry holds an element of unknown size");
        }
        std::optional<std::uint64_t> number;
        switch (child->id) {
        // A track number of 0 is refused after the loop.
        case kTrackNumber:
            if (!(number = Unsigned(*child))) {
                return false;
            }
            counting.track.number = *number;
            break;
        case kTrackType:
            if (!(type = Unsigned(*child))) {
                return false;
            }
            break;
        case kCodecId:
            if (!(codec = Text(*child, 256))) {
                return false;
            }
            break;
        case kDefaultDuration:
            if (!(number = Unsigned(*child))) {
                return false;
            }
            counting.defaultDurationNs = *number;
            break;
        case kCodecDelay:
            if (!(number = Unsigned(*child))) {
                return false;
            }
            codecDelayNs = *number;
            break;
        case kTrackTimecodeScale: {
            const std::optional<double> scale = Float(*child);
            if (!scale) {
                return false;
            }
            // All times are computed with the segment's scale, so any other factor is refused.
            if (*scale != 1.0) {
                return Fail("a track has a time scale of its own");
            }
            break;
        }
        // Any ContentEncodings child refuses the track, whatever encodings it lists.
        case kContentEncodings:
            return Fail("a track is compressed or encrypted");
        default:
            break;
        }
        at = child->End();
    }
    if (counting.track.number == 0) {
        return Fail("a track has no number");
    }
    // Types 1, 2 and 0x11 are taken as video, audio and subtitles; any other type, or none, is
    // refused.
    if (!type || (*type != 1 && *type != 2 && *type != 0x11)) {
        return Fail("track " + std::to_string(counting.track.number) +
                    " is neither video, audio nor subtitles");
    }
    counting.track.kind = *type == 1   ? MkvTrackKind::Video
                          : *type == 2 ? MkvTrackKind::Audio
                                       : MkvTrackKind::Subtitle;
    if (!codec || !PlainCodec(*codec)) {
        return Fail("track " + std::to_string(counting.track.number) + " holds " +
                    (codec ? "\"" + *codec + "\"" : std::string("no codec")) +
                    ", whose packets are read with ffprobe");
    }
    counting.track.codec = *codec;
    // A frame of more than a day is no film's; below that, 256 laced frames'
    // durations add up without overflow.
    if (counting.defaultDurationNs > kMostFrameNs || codecDelayNs > kMostFrameNs) {
        return Fail("a track's durations are longer than any film");
    }
    // As the demuxer rescales it: to the nearest tick, halves away from 0.
    counting.codecDelayTicks =
        static_cast<std::int64_t>((codecDelayNs + static_cast<std::uint64_t>(timecodeScale_) / 2) /
                                  static_cast<std::uint64_t>(timecodeScale_));
    // Blocks find their track by number, so two entries with one number are refused.
    for (const Counting& other : tracks_) {
        if (other.track.number == counting.track.number) {
            return Fail("two tracks are numbered " + std::to_string(counting.track.number));
        }
    }
    // Checked before the append, so at most 1024 tracks are kept.
    if (tracks_.size() >= 1024) {
        return Fail("the file holds more tracks than any real film");
    }
    tracks_.push_back(std::move(counting));
    return true;
}

bool Walk::ReadTracks(const Element& tracks) {
    // Tracks may come only once and before any cluster, so every block meets the full track list.
    if (tracksRead_ || clusterSeen_) {
        return Fail(tracksRead_ ? "the segment holds its tracks twice"
                                : "the segment's tracks come after its first cluster");
    }
    tracksRead_ = true;
    for (std::int64_t at = tracks.data; at < tracks.End();) {
        const std::optional<Element> child = Header(at, tracks.End());
        if (!child || !Counted(at)) {
            return false;
        }
        if (!child->size) {
            return Fail("the tracks hold an element of unknown size");
        }
        if (child->id == kTrackEntry && !ReadTrackEntry(*child)) {
            return false;
        }
        at = child->End();
    }
    // An empty Tracks element, or one holding only unknown children, is refused.
    if (tracks_.empty()) {
        return Fail("the file holds no track");
    }
    return true;
}

// The elements a segment holds.
bool InSegment(std::uint32_t id) {
    switch (id) {
    case kSeekHead:
    case kInfo:
    case kTracks:
    case kCluster:
    case kCues:
    case kAttachments:
    case kChapters:
    case kTags:
    case kVoid:
    case kCrc32:
        return true;
    default:
        return false;
    }
}

// The elements a cluster holds: any other ends a cluster of unknown size.
bool InCluster(std::uint32_t id) {
    switch (id) {
    case kClusterTimecode:
    case kClusterPosition:
    case kClusterPrevSize:
    case kSilentTracks:
    case kSimpleBlock:
    case kBlockGroup:
    case kEncryptedBlock:
    case kVoid:
    case kCrc32:
        return true;
    default:
        return false;
    }
}

std::optional<std::int64_t> Walk::ReadCluster(const Element& cluster, std::int64_t segmentEnd) {
    // A block needs its track, so a cluster before Tracks is refused.
    if (!tracksRead_) {
        Fail("a cluster comes before the segment's tracks");
        return std::nullopt;
    }
    clusterSeen_ = true;
    const std::int64_t end = cluster.size ? cluster.End() : segmentEnd;
    // The cluster's Timecode, local to this cluster: a block read before it has no time and is
    // refused in ReadBlock.
    std::optional<std::uint64_t> time;
    std::int64_t at = cluster.data;
    while (at < end) {
        const std::optional<Element> child = Header(at, end);
        if (!child || !Counted(at)) {
            return std::nullopt;
        }
        // Checked before the size test, so a following cluster of unknown size ends this one
        // instead of being refused as a child.
        if (!cluster.size && !InCluster(child->id)) {
            return at; // the next cluster, or what follows the clusters
        }
        if (!child->size) {
            Fail("a cluster holds an element of unknown size at byte " + std::to_string(at));
            return std::nullopt;
        }
        switch (child->id) {
        case kClusterTimecode:
            if (!(time = Unsigned(*child))) {
                return std::nullopt;
            }
            break;
        case kSimpleBlock:
            // A SimpleBlock states no duration, so 0 is passed and the track's default is used.
            if (!ReadBlock(child->data, *child->size, time, 0)) {
                return std::nullopt;
            }
            break;
        case kBlockGroup:
            if (!ReadBlockGroup(*child, time)) {
                return std::nullopt;
            }
            break;
        case kEncryptedBlock:
            Fail("a cluster holds an encrypted block");
            return std::nullopt;
        default:
            break;
        }
        at = child->End();
    }
    // Reached for a known-size cluster, or for an unknown-size one that runs out at the segment's
    // end.
    return end;
}

bool Walk::ReadBlockGroup(const Element& group, std::optional<std::uint64_t> clusterTime) {
    // The Block is kept and read after the loop, so BlockDuration may come before or after it. An
    // explicit duration of 0 counts as none.
    std::optional<Element> block;
    std::uint64_t duration = 0;
    for (std::int64_t at = group.data; at < group.End();) {
        const std::optional<Element> child = Header(at, group.End());
        if (!child || !Counted(at)) {
            return false;
        }
        if (!child->size) {
            return Fail("a block group holds an element of unknown size");
        }
        if (child->id == kBlock) {
            if (block) {
                return Fail("a block group holds two blocks");
            }
            block = child;
        } else if (child->id == kBlockDuration) {
            const std::optional<std::uint64_t> value = Unsigned(*child);
            if (!value) {
                return false;
            }
            duration = *value;
        }
        at = child->End();
    }
    // A group without a block holds no packet.
    return !block || ReadBlock(block->data, *block->size, clusterTime, duration);
}

bool Walk::ReadBlock(std::int64_t at, std::int64_t size, std::optional<std::uint64_t> clusterTime,
                     std::uint64_t blockDuration) {
    // Block header layout: the track number as a variable-length number, then a signed 16-bit time
    // relative to the cluster, then one byte of flags.
    const std::int64_t end = at + size;
    const std::string where = " at byte " + std::to_string(at);
    // The track's number, the 16-bit time and the flags.
    const std::size_t head = static_cast<std::size_t>(std::min<std::int64_t>(size, 11));
    const char* bytes = window_.Get(at, head);
    const std::size_t numberLength = bytes == nullptr ? 0 : VintLength(bytes, head);
    if (numberLength == 0 || numberLength + 3 > head) {
        return Fail("a block" + where + " is cut short");
    }
    const std::uint64_t number = VintValue(bytes, numberLength);
    // Big-endian and signed: 0x00 0x10 is +16 ticks, and 0xFF 0xF0 is -16.
    const auto relative = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[numberLength]) << 8 |
                                   static_cast<unsigned char>(bytes[numberLength + 1])));
    const auto flags = static_cast<unsigned char>(bytes[numberLength + 2]);
    at += static_cast<std::int64_t>(numberLength + 3);

    // Track numbers are unique because ReadTrackEntry refuses repeats, so at most one entry
    // matches.
    Counting* counting = nullptr;
    for (Counting& track : tracks_) {
        if (track.track.number == number) {
            counting = &track;
        }
    }
    if (counting == nullptr) {
        return Fail("a block" + where + " is of track " + std::to_string(number) +
                    ", which the file does not describe");
    }
    // The cluster time must exist and stay within 2^53 ticks. The relative time may not take the
    // block below tick 0, so a cluster at 10 with -16 is refused.
    if (!clusterTime || *clusterTime > (std::uint64_t{1} << 53) ||
        (relative < 0 && *clusterTime < static_cast<std::uint64_t>(-relative))) {
        return Fail("a block" + where + " has no time");
    }

    // The laced frames: their count, and the bytes the lace header takes.
    std::int64_t frames = 1;
    // Flag bits 1 and 2 select the lacing: 0 none, 1 Xiph, 2 fixed, 3 EBML. With lacing, the next
    // byte gives the frame count less one, so a block holds 1 to 256 frames.
    const int lacing = (flags >> 1) & 3;
    if (lacing != 0) {
        const char* count = window_.Get(at, 1);
        if (at >= end || count == nullptr) {
            return Fail("a laced block" + where + " is cut short");
        }
        frames = static_cast<unsigned char>(*count) + 1;
        ++at;
        std::int64_t sized = 0; // the frames before the last, added up
        if (lacing == 1) {      // Xiph: each size as bytes of 255 and a last below it
            for (std::int64_t frame = 0; frame + 1 < frames; ++frame) {
                std::int64_t frameBytes = 0;
                // A size of 600 bytes is written as 255, 255, 90: the loop adds pieces until one
                // is below 255.
                unsigned char piece = 255;
                while (piece == 255) {
                    const char* byte = window_.Get(at, 1);
                    if (at >= end || byte == nullptr) {
                        return Fail("a block's lace sizes" + where + " are cut short");
                    }
                    piece = static_cast<unsigned char>(*byte);
                    frameBytes += piece;
                    ++at;
                }
                if (frameBytes == 0) {
                    return Fail("a block" + where + " holds an empty frame");
                }
                sized += frameBytes;
            }
        } else if (lacing == 3) { // EBML: the first size, then signed differences
            std::int64_t previous = 0;
            for (std::int64_t frame = 0; frame + 1 < frames; ++frame) {
                const std::size_t left =
                    static_cast<std::size_t>(std::min<std::int64_t>(8, end - at));
                // Up to 8 bytes are read, fewer at the block's end, and VintLength refuses a
                // number cut short.
                const char* number8 = left == 0 ? nullptr : window_.Get(at, left);
                const std::size_t length = number8 == nullptr ? 0 : VintLength(number8, left);
                if (length == 0) {
                    return Fail("a block's lace sizes" + where + " are cut short");
                }
                const std::uint64_t raw = VintValue(number8, length);
                if (raw == AllOnes(length)) {
                    return Fail("a block's lace size" + where + " is unknown");
                }
                at += static_cast<std::int64_t>(length);
                std::int64_t frameBytes = 0;
                // The first size is plain and kept within int's range. Each later size is the
                // previous one plus a signed difference.
                if (frame == 0) {
                    if (raw > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                        return Fail("a block's lace size" + where + " is too large");
                    }
                    frameBytes = static_cast<std::int64_t>(raw);
                } else {
                    // Biased by half the range: 0 to 2^(7n) - 2 stand for
                    // -(2^(7n-1) - 1) to 2^(7n-1) - 1.
                    const auto bias = static_cast<std::int64_t>(AllOnes(length) >> 1);
                    // With one byte the bias is 0x7F >> 1 = 63: raw 60 means -3, so a previous
                    // size of 500 gives 497. A result of 0 or less, or above int's range, is
                    // refused.
                    frameBytes = previous + (static_cast<std::int64_t>(raw) - bias);
                    if (frameBytes <= 0 || frameBytes > std::numeric_limits<int>::max()) {
                        return Fail("a block's lace size" + where + " is out of range");
                    }
                }
                // Only the first size can reach this, since later ones were checked above.
                if (frameBytes == 0) {
                    return Fail("a block" + where + " holds an empty frame");
                }
                previous = frameBytes;
                sized += frameBytes;
            }
        }
        // What remains after the lace header holds the last frame. Fixed lacing needs it to split
        // evenly: 300 bytes in 3 frames is 100 each, while 301 fails. The other lacings need the
        // sizes listed to leave at least one byte.
        const std::int64_t left = end - at;
        if (lacing == 2) { // fixed: the rest in equal parts
            if (left <= 0 || left % frames != 0) {
                return Fail("a block's frames" + where + " are not of equal size");
            }
        } else if (sized >= left) {
            return Fail("a block's lace sizes" + where + " add up to more than it holds");
        }
    } else if (at >= end) {
        return Fail("a block" + where + " holds no frame");
    }

    MkvTrack& track = counting->track;
    // Each laced frame counts as a packet, and the bytes are everything after the block and lace
    // headers.
    track.packets += frames;
    track.bytes += end - at;
    // Checked after every block, so the running sum never grows past 2^62 by more than one block's
    // bytes.
    if (track.bytes > kMost) {
        return Fail("a track holds more bytes than any file");
    }
    // The codec delay is taken off each block, so a track's first start may be negative.
    const std::int64_t ticks =
        static_cast<std::int64_t>(*clusterTime) + relative - counting->codecDelayTicks;
    // A block's length: its own, else its frames' at the track's default.
    std::uint64_t duration = blockDuration;
    if (duration == 0) {
        // A default duration covers each laced frame, turned into ticks and rounded down:
        // 40,000,000 ns times 2 frames at 1,000,000 ns a tick is 80 ticks.
        duration = counting->defaultDurationNs * static_cast<std::uint64_t>(frames) /
                   static_cast<std::uint64_t>(timecodeScale_);
    }
    // Ticks are bounded by kMost / scale, so multiplying them by the scale below stays under 2^62.
    const std::int64_t mostTicks = kMost / timecodeScale_;
    if (duration > static_cast<std::uint64_t>(mostTicks) || ticks > mostTicks ||
        ticks < -mostTicks || ticks + static_cast<std::int64_t>(duration) > mostTicks) {
        return Fail("a block" + where + " lies beyond any film's length");
    }
    const std::int64_t startNs = ticks * timecodeScale_;
    const std::int64_t endNs = (ticks + static_cast<std::int64_t>(duration)) * timecodeScale_;
    // Blocks need not come in time order, so the start is the least seen and the end the greatest.
    track.firstStartNs = std::min(track.firstStartNs.value_or(startNs), startNs);
    if (duration > 0) {
        track.lastEndNs = std::max(track.lastEndNs.value_or(endNs), endNs);
    } else if (!counting->lastUntimedTicks || ticks > *counting->lastUntimedTicks) {
        if (counting->lastUntimedTicks) {
            counting->untimedGapTicks = ticks - *counting->lastUntimedTicks;
        }
        counting->lastUntimedTicks = ticks;
    }
    return true;
}

MkvRead Walk::Run() {
    const std::int64_t fileEnd = window_.FileSize();
    // The first element must be the EBML header with a known size. A malformed header gives this
    // general message instead of the one Header set.
    const std::optional<Element> header = Header(0, fileEnd);
    if (!header || header->id != kEbml || !header->size) {
        return Error("the file does not start with an EBML header");
    }
    if (!ReadEbmlHeader(*header)) {
        return stopped_ ? MkvRead(MkvStopped{}) : MkvRead(error_);
    }
    std::int64_t at = header->End();
    std::optional<Element> segment;
    // Between the header and the segment only Void elements of known size are allowed.
    while (at < fileEnd) {
        const std::optional<Element> element = Header(at, fileEnd);
        if (!element || !Counted(at)) {
            break;
        }
        if (element->id == kSegment) {
            segment = element;
            break;
        }
        if (element->id != kVoid || !element->size) {
            Fail("the file holds no segment after its EBML header");
            break;
        }
        at = element->End();
    }
    if (!segment) {
        if (stopped_) {
            return MkvStopped{};
        }
        // Without a segment, a stop wins over an error, and the loop's own failure message wins
        // over the general one.
        return error_.empty() ? Error("the file holds no segment") : error_;
    }
    // A segment of unknown size runs to the file's end. A known size must end exactly there, so
    // bytes after the segment are refused as another segment.
    const std::int64_t segmentEnd = segment->size ? segment->End() : fileEnd;
    if (segmentEnd != fileEnd) {
        Fail("the file holds more than one segment");
        return error_;
    }
    bool ok = true;
    // Children are read in file order. Clusters go through ReadCluster, whose returned position
    // may be the element that ended an unknown-size cluster; other children are skipped by their
    // size once Info and Tracks are read.
    for (at = segment->data; ok && at < segmentEnd;) {
        const std::optional<Element> child = Header(at, segmentEnd);
        if (!child || !Counted(at)) {
            ok = false;
            break;
        }
        if (child->id == kCluster) {
            const std::optional<std::int64_t> next = ReadCluster(*child, segmentEnd);
            ok = next.has_value();
            // Only a failed cluster gives no position, and then the cleared ok ends the loop.
            at = next.value_or(segmentEnd);
            continue;
        }
        if (!InSegment(child->id)) {
            // Also what ends a cluster of unknown size: an element the
            // demuxer might take as the cluster's own is not skipped here.
            Fail("the segment holds an unexpected element at byte " + std::to_string(at));
            ok = false;
            break;
        }
        if (!child->size) {
            Fail("the segment holds an element of unknown size at byte " + std::to_string(at));
            ok = false;
            break;
        }
        if (child->id == kInfo) {
            ok = ReadInfo(*child);
        } else if (child->id == kTracks) {
            ok = ReadTracks(*child);
        }
        at = child->End();
    }
    if (!ok) {
        return stopped_ ? MkvRead(MkvStopped{}) : MkvRead(error_);
    }
    // A segment with neither Tracks nor clusters ends here; clusters without Tracks already failed
    // in ReadCluster.
    if (!tracksRead_) {
        return Error("the file describes no tracks");
    }
    MkvIndex index;
    for (Counting& counting : tracks_) {
        MkvTrack& track = counting.track;
        if (counting.lastUntimedTicks) {
            // The last block of no stated length lasts as long as the gap
            // before it (0 for a track of one such block). Block times are
            // below 2^54 ticks (a cluster's below 2^53, the delay below a
            // day), so the sum cannot overflow.
            const std::int64_t endTicks = *counting.lastUntimedTicks + counting.untimedGapTicks;
            // The end is checked against kMost / scale like block ends, so the product stays under
            // 2^62. With the mark at 80 and the gap at 40, the end is 120 ticks.
            if (endTicks > kMost / timecodeScale_) {
                return Error("track " + std::to_string(track.number) +
                             " lasts longer than any film");
            }
            const std::int64_t endNs = endTicks * timecodeScale_;
            track.lastEndNs = std::max(track.lastEndNs.value_or(endNs), endNs);
        }
        // Tracks come out in the order of their entries in the file.
        index.tracks.push_back(std::move(track));
    }
    return index;
}

// Reads from a view it does not own, so the bytes must outlive the walk. substr clamps a read at
// the end, so the last read may return fewer bytes.
class MemoryBytes final : public MkvBytes {
public:
    explicit MemoryBytes(std::string_view data) : data_(data) {}
    [[nodiscard]] std::int64_t Size() const override {
        return static_cast<std::int64_t>(data_.size());
    }
    std::int64_t ReadAt(std::int64_t offset, char* into, std::size_t size) override {
        const std::string_view part = data_.substr(static_cast<std::size_t>(offset), size);
        std::memcpy(into, part.data(), part.size());
        return static_cast<std::int64_t>(part.size());
    }

private:
    std::string_view data_;
};

// Only a regular file is read. For anything else, or a failed open or fstat, Regular() is false
// and the size is 0.
class FileBytes final : public MkvBytes {
public:
    // O_NONBLOCK: a FIFO put in the file's place since it was checked does
    // not hold the open.
    explicit FileBytes(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat status {};
        regular_ = fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
        size_ = regular_ ? static_cast<std::int64_t>(status.st_size) : 0;
    }
    ~FileBytes() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    [[nodiscard]] bool Regular() const { return regular_; }
    [[nodiscard]] std::int64_t Size() const override { return size_; }
    std::int64_t ReadAt(std::int64_t offset, char* into, std::size_t size) override {
        // pread is retried when a signal interrupts it. It returns -1 on other errors and 0 at the
        // file's end, and Window fails on either.
        for (;;) {
            const ssize_t got = ::pread(fd_, into, size, offset);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got;
        }
    }

private:
    int fd_;
    bool regular_ = false;
    std::int64_t size_ = 0;
};

} // namespace

// Checks only that the first four bytes equal kEbml's ID as the file writes it; nothing past them
// is looked at.
bool LooksLikeMatroska(std::string_view head) {
    return head.size() >= 4 && head.substr(0, 4) == "\x1A\x45\xDF\xA3";
}

// Each call builds a fresh Walk, so no state carries over between calls.
MkvRead ReadMkvIndex(MkvBytes& bytes, const MkvReadControl& control) {
    return Walk(bytes, control).Run();
}

MkvRead ReadMkvIndex(std::string_view file, const MkvReadControl& control) {
    // The string is read in place and must stay alive for the call.
    MemoryBytes bytes(file);
    return ReadMkvIndex(bytes, control);
}

MkvRead ReadMkvIndexFile(const std::string& path, const MkvReadControl& control) {
    FileBytes file(path);
    // A directory, FIFO, device, or file that could not be opened is refused before any read.
    if (!file.Regular()) {
        return Error("the file cannot be opened as a regular file");
    }
    return ReadMkvIndex(file, control);
}

} // namespace quillmere::fit
