/*
 * Reads the sample index of an MP4 or QuickTime file without reading its media data. ReadMoovBox
 * walks the file's top-level boxes by their headers and reads only the moov payload into a string.
 * ReadMp4Index walks that payload and, for each trak, reads the track id, time scale, sample sizes
 * (stsz or stz2), durations (stts) and chunk layout (stsc with stco or co64). From these it gives
 * each track's sample count, byte total, span in its time scale and the furthest byte its chunks
 * reach. Every read goes through a bounded Cursor, and the first failure's reason travels back in
 * one Error string.
 */
#include "mp4index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::fit {
namespace {

using Error = std::string;

// Packs four characters with the first in the top byte, the order a box type has in the file, so a
// type read by Read32 compares directly; the literal's closing nul is not used.
constexpr std::uint32_t Fourcc(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// One bounded cursor over a box's bytes: every read checks what is left.
class Cursor {
public:
    // Holds only a view, so the bytes (in practice the moov string) must outlive the cursor; each
    // read consumes from the front.
    explicit Cursor(std::string_view data) : data_(data) {}

    [[nodiscard]] std::size_t Left() const { return data_.size(); }
    [[nodiscard]] std::string_view Rest() const { return data_; }

    // On failure nothing is consumed, so a chain of reads joined by && stops at the first short
    // one.
    bool Skip(std::size_t count) {
        if (count > data_.size()) {
            return false;
        }
        data_.remove_prefix(count);
        return true;
    }
    // Big-endian, for 1 to 8 bytes; callers never ask for more, since wider reads would shift out
    // the high bytes. On failure `value` is left untouched.
    bool Read(std::size_t bytes, std::uint64_t& value) {
        if (bytes > data_.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = value << 8 | static_cast<unsigned char>(data_[i]);
        }
        data_.remove_prefix(bytes);
        return true;
    }
    // `value` is set even when the read fails, to the 0 `wide` started with.
    bool Read32(std::uint32_t& value) {
        std::uint64_t wide = 0;
        const bool read = Read(4, wide);
        value = static_cast<std::uint32_t>(wide);
        return read;
    }
    // A table of `count` entries of `entryBytes` each must fit in what is left.
    bool Table(std::uint64_t count, std::size_t entryBytes, std::string_view& table) {
        // Dividing instead of multiplying keeps count * entryBytes from overflowing: a count of
        // 2^62 with 8-byte entries is refused here. Every caller passes an entry size of 1, 2, 4,
        // 8 or 12, never 0.
        if (count > data_.size() / entryBytes) {
            return false;
        }
        table = data_.substr(0, static_cast<std::size_t>(count) * entryBytes);
        data_.remove_prefix(table.size());
        return true;
    }

private:
    std::string_view data_;
};

// For views of at most 8 bytes, as every caller passes.
std::uint64_t BigEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char byte : bytes) {
        value = value << 8 | static_cast<unsigned char>(byte);
    }
    return value;
}

// The payload is a view into the parent's bytes, with the header left out.
struct Box {
    std::uint32_t type = 0;
    std::string_view payload;
};

// The next box in `cursor`: a 32-bit size, or 1 and a 64-bit size after the
// type, or 0 for "to the end".
std::optional<Box> NextBox(Cursor& cursor, Error& error) {
    std::uint32_t size = 0;
    Box box;
    if (!cursor.Read32(size) || !cursor.Read32(box.type)) {
        error = "a box header is cut short";
        return std::nullopt;
    }
    // Size 8 means an empty payload; sizes 2 to 7 are caught below.
    std::uint64_t length = size;
    std::uint64_t header = 8;
    if (size == 1) {
        if (!cursor.Read(8, length)) {
            error = "a box's 64-bit size is cut short";
            return std::nullopt;
        }
        header = 16;
    } else if (size == 0) {
        // Example: size 0 with 100 bytes left gives length 108 and a payload of those 100 bytes.
        length = cursor.Left() + header;
    }
    // Without this check, a 32-bit size of 2 to 7, or a 64-bit size below 16, would make `length -
    // header` wrap around on the next line.
    if (length < header) {
        error = "a box is shorter than its header";
        return std::nullopt;
    }
    // With 10 bytes left, a size of 24 asks for 16 payload bytes and is refused.
    if (length - header > cursor.Left()) {
        error = "a box reaches past the box that holds it";
        return std::nullopt;
    }
    box.payload = cursor.Rest().substr(0, static_cast<std::size_t>(length - header));
    // Cannot fail, since the payload was checked to fit.
    cursor.Skip(box.payload.size());
    return box;
}

// The first child of `type` in a container's payload; nothing when absent.
std::optional<std::string_view> Child(std::string_view container, std::uint32_t type,
                                      Error& error) {
    // Siblings are scanned in order and the first match wins; later duplicates are ignored. A
    // malformed box met before the match ends the scan with `error` set, which is how callers tell
    // a broken container from an absent child (error still empty).
    Cursor cursor(container);
    while (cursor.Left() > 0) {
        const std::optional<Box> box = NextBox(cursor, error);
        if (!box) {
            return std::nullopt;
        }
        if (box->type == type) {
            return box->payload;
        }
    }
    return std::nullopt;
}

// A full box's version, its flags skipped.
bool Version(Cursor& cursor, std::uint64_t& version) {
    // The 3 flag bytes are dropped; fewer than 4 bytes left fails.
    return cursor.Read(1, version) && cursor.Skip(3);
}

// The sizes of the samples: one for all, or a table of 4, 8, 16 or 32 bits
// an entry.
class SampleSizes {
public:
    SampleSizes() = default;
    SampleSizes(std::uint64_t fixed, std::uint64_t count, std::string_view table, unsigned bits)
        : fixed_(fixed), count_(count), table_(table), bits_(bits) {}

    [[nodiscard]] std::uint64_t Count() const { return count_; }
    // The bytes of `count` samples from `first` on, all within Count(); in
    // one step when every sample has the same size (a count may be 2^32
    // without a table to hold it). Below 2^63: at most 2^32 sizes below 2^32,
    // or the fixed size times a count that the caller keeps below 2^62 / size.
    [[nodiscard]] std::uint64_t Sum(std::uint64_t first, std::uint64_t count) const {
        // `first` plays no part when all sizes are equal: 3 samples of 4096 bytes give 12288.
        if (bits_ == 0) {
            return fixed_ * count;
        }
        std::uint64_t sum = 0;
        // Linear in `count`, and each sample is visited only once across the chunk walk.
        for (std::uint64_t sample = first; sample < first + count; ++sample) {
            sum += Size(sample);
        }
        return sum;
    }
    [[nodiscard]] bool Fixed() const { return bits_ == 0; }
    [[nodiscard]] std::uint64_t FixedSize() const { return fixed_; }
    // `sample` must be below Count(); it is not checked here, but ReadSizes sized the table to
    // hold Count() entries.
    [[nodiscard]] std::uint64_t Size(std::uint64_t sample) const {
        if (bits_ == 0) {
            return fixed_;
        }
        if (bits_ == 4) {
            // Sample 4 is the high nibble of byte 2, and sample 5 is its low nibble.
            const auto byte = static_cast<unsigned char>(table_[sample / 2]);
            return sample % 2 == 0 ? byte >> 4 : byte & 0x0F;
        }
        // Entries are 1, 2 or 4 bytes wide here.
        const std::size_t width = bits_ / 8;
        return BigEndian(table_.substr(sample * width, width));
    }

private:
    std::uint64_t fixed_ = 0;
    std::uint64_t count_ = 0;
    std::string_view table_;
    unsigned bits_ = 0; // 0: every sample is `fixed_` bytes
};

// stsz is used when both size boxes exist. A nonzero fixed size in stsz means no table follows;
// zero means a table of 32-bit entries.
std::optional<SampleSizes> ReadSizes(std::string_view stbl, Error& error) {
    if (const std::optional<std::string_view> stsz = Child(stbl, Fourcc("stsz"), error)) {
        Cursor cursor(*stsz);
        std::uint64_t version = 0;
        std::uint64_t fixed = 0;
        std::uint64_t count = 0;
        std::string_view table;
        if (!Version(cursor, version) || !cursor.Read(4, fixed) || !cursor.Read(4, count) ||
            (fixed == 0 && !cursor.Table(count, 4, table))) {
            error = "the sample sizes (stsz) are cut short";
            return std::nullopt;
        }
        return SampleSizes(fixed, count, table, fixed == 0 ? 32 : 0);
    }
    if (const std::optional<std::string_view> stz2 = Child(stbl, Fourcc("stz2"), error)) {
        Cursor cursor(*stz2);
        std::uint64_t version = 0;
        std::uint64_t bits = 0;
        std::uint64_t count = 0;
        std::string_view table;
        // After the version and flags come 3 reserved bytes, then the entry width in bits.
        if (!Version(cursor, version) || !cursor.Skip(3) || !cursor.Read(1, bits) ||
            !cursor.Read(4, count)) {
            error = "the compact sample sizes (stz2) are cut short";
            return std::nullopt;
        }
        if (bits != 4 && bits != 8 && bits != 16) {
            error =
                "the compact sample sizes (stz2) have entries of " + std::to_string(bits) + " bits";
            return std::nullopt;
        }
        // Two 4-bit entries a byte, the last byte half used for an odd count.
        const std::uint64_t entries = bits == 4 ? count / 2 + count % 2 : count;
        // Example: 5 entries of 4 bits take 3 bytes, and 5 entries of 16 bits take 10.
        if (!cursor.Table(entries, bits == 16 ? 2 : 1, table)) {
            error = "the compact sample sizes (stz2) are cut short";
            return std::nullopt;
        }
        return SampleSizes(0, count, table, static_cast<unsigned>(bits));
    }
    if (error.empty()) {
        error = "a track has no sample sizes";
    }
    return std::nullopt;
}

// The samples' durations added up (stts); their count must be the samples'.
std::optional<std::int64_t> ReadSpan(std::string_view stbl, std::uint64_t samples, Error& error) {
    // Each stts entry is a run of samples and the duration of each sample in it, in the track's
    // time scale.
    const std::optional<std::string_view> stts = Child(stbl, Fourcc("stts"), error);
    Cursor cursor(stts.value_or(std::string_view{}));
    std::uint64_t version = 0;
    std::uint64_t count = 0;
    std::string_view table;
    if (!stts || !Version(cursor, version) || !cursor.Read(4, count) ||
        !cursor.Table(count, 8, table)) {
        // A reason already left by Child for a malformed box is kept.
        error = error.empty() ? "the sample durations (stts) are missing or cut short" : error;
        return std::nullopt;
    }
    std::uint64_t covered = 0;
    std::uint64_t span = 0;
    constexpr std::uint64_t kMost = std::uint64_t{1} << 62;
    // Example: entries (10, 1024) and (1, 512) give covered 11 and span 10752.
    for (std::size_t at = 0; at < table.size(); at += 8) {
        const std::uint64_t run = BigEndian(table.substr(at, 4));
        const std::uint64_t delta = BigEndian(table.substr(at + 4, 4));
        covered += run; // at most 2^32 entries of 2^32: no overflow
        // Checking run * delta against what is left below 2^62 before adding keeps the span within
        // int64; a delta of 0 adds nothing and needs no check.
        if (delta != 0 && run > (kMost - span) / delta) {
            error = "the sample durations (stts) add up to more than can be counted";
            return std::nullopt;
        }
        span += run * delta;
    }
    // Both counts are compared exactly: 11 durations for 12 sizes is refused.
    if (covered != samples) {
        error = "the sample durations (stts) count " + std::to_string(covered) + " samples of " +
                std::to_string(samples);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(span);
}

// Walks the chunks (stsc, stco or co64) over the sample sizes: the bytes of
// the samples, and the furthest byte any chunk reaches. Every sample must lie
// in exactly one chunk.
bool ReadChunks(std::string_view stbl, const SampleSizes& sizes, Mp4Track& track, Error& error) {
    std::string_view offsets;
    std::size_t offsetBytes = 4;
    {
        // co64, with 8-byte offsets, is looked for only when there is no stco.
        std::optional<std::string_view> box = Child(stbl, Fourcc("stco"), error);
        if (!box) {
            box = Child(stbl, Fourcc("co64"), error);
            offsetBytes = 8;
        }
        Cursor cursor(box.value_or(std::string_view{}));
        std::uint64_t version = 0;
        std::uint64_t count = 0;
        if (!box || !Version(cursor, version) || !cursor.Read(4, count) ||
            !cursor.Table(count, offsetBytes, offsets)) {
            error =
                error.empty() ? "the chunk offsets (stco, co64) are missing or cut short" : error;
            return false;
        }
    }
    std::string_view runs;
    {
        // Each stsc entry is 12 bytes: first chunk, samples per chunk and a description index,
        // which is not used here.
        const std::optional<std::string_view> stsc = Child(stbl, Fourcc("stsc"), error);
        Cursor cursor(stsc.value_or(std::string_view{}));
        std::uint64_t version = 0;
        std::uint64_t count = 0;
        if (!stsc || !Version(cursor, version) || !cursor.Read(4, count) ||
            !cursor.Table(count, 12, runs)) {
            error = error.empty() ? "the samples per chunk (stsc) are missing or cut short" : error;
            return false;
        }
    }
    // Runs start at chunk 1 and go up.
    for (std::size_t at = 0; at < runs.size(); at += 12) {
        const std::uint64_t first = BigEndian(runs.substr(at, 4));
        // Strictly increasing, so a repeated first chunk (1, 3, 3) is refused, as is any table not
        // starting at 1.
        if ((at == 0 && first != 1) || (at > 0 && first <= BigEndian(runs.substr(at - 12, 4)))) {
            error = "the samples per chunk (stsc) do not start at chunk 1 and go up";
            return false;
        }
    }
    constexpr std::uint64_t kMost = std::uint64_t{1} << 62;
    const std::uint64_t chunks = offsets.size() / offsetBytes;
    // No chunks and no entries is accepted; the track must then have no samples, by the check
    // after the loop.
    if (chunks > 0 && runs.empty()) {
        error = "the samples per chunk (stsc) are missing";
        return false;
    }
    const std::uint64_t samples = sizes.Count();
    std::uint64_t sample = 0;
    std::uint64_t bytes = 0;
    std::uint64_t dataEnd = 0;
    // A byte offset into `runs`, moved 12 bytes at a time.
    std::size_t run = 0; // the stsc entry in force
    for (std::uint64_t chunk = 1; chunk <= chunks; ++chunk) {
        // The entry in force is the last whose first chunk is at most this one.
        while (run + 12 < runs.size() && BigEndian(runs.substr(run + 12, 4)) <= chunk) {
            run += 12;
        }
        // Example: entries (1, 3) and (3, 2) with 4 chunks give chunks 1 and 2 three samples each,
        // then 3 and 4 two each, 10 in all.
        const std::uint64_t inChunk = BigEndian(runs.substr(run + 4, 4));
        // `sample` never passes `samples`, so this subtraction cannot wrap.
        if (inChunk > samples - sample) {
            error = "the chunks (stsc) hold more samples than the track has";
            return false;
        }
        // Bounds the fixed-size product that Sum computes in one step; a table's sum stays below
        // 2^64 anyway (at most 2^32 entries below 2^32).
        if (sizes.Fixed() && sizes.FixedSize() != 0 && inChunk > kMost / sizes.FixedSize()) {
            error = "a chunk holds more bytes than any file";
            return false;
        }
        const std::uint64_t chunkBytes = sizes.Sum(sample, inChunk);
        sample += inChunk;
        const std::uint64_t offset = BigEndian(
            offsets.substr(static_cast<std::size_t>(chunk - 1) * offsetBytes, offsetBytes));
        // Offsets above 2^62 are refused, so offset + chunkBytes cannot overflow.
        if (offset > kMost) {
            error = "a chunk lies beyond any file";
            return false;
        }
        bytes += chunkBytes;
        // The furthest end, not a sum, since chunks may appear in any order in the file.
        dataEnd = std::max(dataEnd, offset + chunkBytes);
        if (bytes > kMost || dataEnd > kMost) {
            error = "a track holds more bytes than any file";
            return false;
        }
    }
    // Fewer samples in chunks than in the size table is refused here; more is caught inside the
    // loop.
    if (sample != samples) {
        error = "the chunks (stsc) hold " + std::to_string(sample) + " samples of " +
                std::to_string(samples);
        return false;
    }
    track.bytes = static_cast<std::int64_t>(bytes);
    track.dataEnd = static_cast<std::int64_t>(dataEnd);
    return true;
}

// Looks for tkhd and mdia in the trak, then mdhd and minf in mdia, then stbl in minf; each missing
// piece ends the track with a reason.
std::optional<Mp4Track> ReadTrak(std::string_view trak, Error& error) {
    Mp4Track track;
    const std::optional<std::string_view> tkhd = Child(trak, Fourcc("tkhd"), error);
    const std::optional<std::string_view> mdia = Child(trak, Fourcc("mdia"), error);
    if (!tkhd || !mdia) {
        error = error.empty() ? "a track has no header or no media" : error;
        return std::nullopt;
    }
    {
        Cursor cursor(*tkhd);
        std::uint64_t version = 0;
        // Version 1 has 64-bit creation and modification times (16 bytes) and version 0 has 32-bit
        // ones (8); the track id follows them.
        if (!Version(cursor, version) || !cursor.Skip(version == 1 ? 16 : 8) ||
            !cursor.Read32(track.trackId)) {
            error = "a track header (tkhd) is cut short";
            return std::nullopt;
        }
    }
    const std::optional<std::string_view> mdhd = Child(*mdia, Fourcc("mdhd"), error);
    const std::optional<std::string_view> minf = Child(*mdia, Fourcc("minf"), error);
    const std::optional<std::string_view> stbl =
        minf ? Child(*minf, Fourcc("stbl"), error) : std::nullopt;
    if (!mdhd || !stbl) {
        error = error.empty() ? "a track has no media header or no sample tables" : error;
        return std::nullopt;
    }
    {
        Cursor cursor(*mdhd);
        std::uint64_t version = 0;
        // Same layout as tkhd: the time scale follows the two times.
        if (!Version(cursor, version) || !cursor.Skip(version == 1 ? 16 : 8) ||
            !cursor.Read32(track.timescale)) {
            error = "a media header (mdhd) is cut short";
            return std::nullopt;
        }
        if (track.timescale == 0) {
            error = "a media header (mdhd) states no time scale";
            return std::nullopt;
        }
    }
    const std::optional<SampleSizes> sizes = ReadSizes(*stbl, error);
    if (!sizes) {
        return std::nullopt;
    }
    // The count came from a 4-byte field.
    track.samples = static_cast<std::int64_t>(sizes->Count()); // below 2^32
    const std::optional<std::int64_t> span = ReadSpan(*stbl, sizes->Count(), error);
    // ReadChunks writes bytes and dataEnd into `track` itself; the span is stored after it
    // succeeds.
    if (!span || !ReadChunks(*stbl, *sizes, track, error)) {
        return std::nullopt;
    }
    track.span = *span;
    return track;
}

} // namespace

// Takes moov's payload with its header left out. Tracks keep the order of their trak boxes, and
// other children (mvhd, udta) are skipped.
std::variant<Mp4Index, std::string> ReadMp4Index(std::string_view moov) {
    Mp4Index index;
    Cursor cursor(moov);
    Error error;
    while (cursor.Left() > 0) {
        const std::optional<Box> box = NextBox(cursor, error);
        if (!box) {
            return error;
        }
        // One mvex refuses the whole index, even after tracks have been read.
        if (box->type == Fourcc("mvex")) {
            return Error("the file is fragmented: its samples are indexed along the file");
        }
        if (box->type == Fourcc("cmov")) {
            return Error("the index is compressed");
        }
        if (box->type == Fourcc("trak")) {
            std::optional<Mp4Track> track = ReadTrak(box->payload, error);
            if (!track) {
                return error;
            }
            index.tracks.push_back(*track);
        }
    }
    if (index.tracks.empty()) {
        return Error("the index holds no track");
    }
    return index;
}

// Only the type at bytes 4 to 7 is checked, against boxes a file may start with; the size field is
// ignored.
bool LooksLikeMp4(std::string_view head) {
    if (head.size() < 8) {
        return false;
    }
    const auto type = static_cast<std::uint32_t>(BigEndian(head.substr(4, 4)));
    for (const std::uint32_t start : {Fourcc("ftyp"), Fourcc("moov"), Fourcc("mdat"),
                                      Fourcc("free"), Fourcc("skip"), Fourcc("wide")}) {
        if (type == start) {
            return true;
        }
    }
    return false;
}

namespace {

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool ReadAt(int fd, std::int64_t offset, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, offset);
        // An interrupted call is retried at the same offset.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended before `size` bytes were read.
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Closes the descriptor when it goes out of scope; a negative one from a failed open is not
// closed, and copies are deleted so it is closed only once.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<std::string> ReadMoovBox(const std::string& path, std::string& why) {
    // O_NONBLOCK: a FIFO put in the file's place since it was checked does
    // not hold the open.
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // fstat on the opened descriptor checks the same file that will be read, not whatever the path
    // names later.
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "the file cannot be opened as a regular file";
        return std::nullopt;
    }
    const std::int64_t fileBytes = status.st_size;
    std::int64_t at = 0;
    // A file of nothing but empty boxes is not walked for ever.
    for (int boxes = 0; boxes < 100000 && at + 8 <= fileBytes; ++boxes) {
        std::array<char, 16> header{};
        // Reading 16 bytes when there is room means a 64-bit size needs no second read; near the
        // end only 8 bytes are read.
        const std::size_t headerBytes = at + 16 <= fileBytes ? 16 : 8;
        if (!ReadAt(file.Get(), at, header.data(), headerBytes)) {
            why = "the file could not be read";
            return std::nullopt;
        }
        const std::string_view bytes(header.data(), headerBytes);
        std::uint64_t length = BigEndian(bytes.substr(0, 4));
        const auto type = static_cast<std::uint32_t>(BigEndian(bytes.substr(4, 4)));
        std::int64_t headerLength = 8;
        if (length == 1) {
            // Size 1 announces a 64-bit size that the file has no room for.
            if (headerBytes < 16) {
                why = "a box header is cut short";
                return std::nullopt;
            }
            length = BigEndian(bytes.substr(8, 8));
            headerLength = 16;
        } else if (length == 0) {
            // Size 0: the box runs to the end of the file.
            length = static_cast<std::uint64_t>(fileBytes - at);
        }
        // Example: at 100 in a 1000-byte file, a length of 2000 is refused, and so is any length
        // smaller than its own header.
        if (length < static_cast<std::uint64_t>(headerLength) ||
            length > static_cast<std::uint64_t>(fileBytes - at)) {
            why = "a top-level box reaches past the end of the file";
            return std::nullopt;
        }
        if (type == Fourcc("moov")) {
            // Cannot be negative, since the length was checked to be at least the header.
            const std::int64_t payload = static_cast<std::int64_t>(length) - headerLength;
            if (payload > kMaxMoovBytes) {
                why = "the index is larger than any real file's";
                return std::nullopt;
            }
            // Read in one piece into a string of exactly the payload's size.
            std::string moov(static_cast<std::size_t>(payload), '\0');
            if (!ReadAt(file.Get(), at + headerLength, moov.data(), moov.size())) {
                why = "the index could not be read";
                return std::nullopt;
            }
            return moov;
        }
        // Always moves forward by at least 8 bytes, because the length was checked to cover the
        // header.
        at += static_cast<std::int64_t>(length);
    }
    // Also reached after 100000 boxes, or when fewer than 8 bytes remain.
    why = "the file holds no index (moov)";
    return std::nullopt;
}

} // namespace quillmere::fit
