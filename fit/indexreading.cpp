/*
 * Turns a file's own packet index (an MP4 'moov' box, or the block headers of a Matroska or WebM
 * file) into the PacketTally that reading every packet would give, after checking it against
 * ffprobe's JSON description of the same file. ReadFileIndex picks the reader from the file's
 * first bytes, and the FileIndex overload of TallyFromIndex hands the index to the MP4 or the
 * Matroska check. Both checks take the JSON's `streams` array through StreamsOf and pair streams
 * with tracks by position. Any disagreement comes back as a string reason in the variant instead
 * of a tally.
 */
#include "indexreading.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// Converts the stated start in seconds, and MP4 track spans, to nanoseconds.
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// A member written as digits (ffprobe writes "nb_frames" as a string), or
// "0x" and hex digits for "id"; nothing otherwise.
std::optional<std::uint64_t> Number(const nlohmann::json& stream, const char* key, int base) {
    // Only string members count: a member written as a JSON number gives nothing here, and so does
    // a missing key.
    const auto found = stream.find(key);
    if (found == stream.end() || !found->is_string()) {
        return std::nullopt;
    }
    std::string_view text = found->get_ref<const std::string&>();
    if (base == 16) {
        if (text.substr(0, 2) != "0x") {
            return std::nullopt;
        }
        text.remove_prefix(2);
    }
    // At most 15 digits keeps the value inside uint64 (15 hex digits stay below 2^60), so the loop
    // below cannot overflow; "0x" alone leaves an empty text and gives nothing.
    if (text.empty() || text.size() > 15) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        // Only lowercase hex letters are taken: "0x1f" gives 31, but "0x1F", a sign or a space
        // rejects the whole member.
        const int digit = c >= '0' && c <= '9'                 ? c - '0'
                          : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                               : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// The `streams` array of ffprobe's description, or nothing when the text is
// not a description that has one.
std::optional<nlohmann::json> StreamsOf(std::string_view json) {
    // Parsing without exceptions: text that is not JSON comes back as a discarded value, which is
    // not an object, so the check below turns it into nothing.
    nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    const auto found = document.find("streams");
    if (found == document.end() || !found->is_array()) {
        return std::nullopt;
    }
    // The array is moved out of `document`, which is not used again.
    return std::move(*found);
}

} // namespace

std::variant<PacketTally, std::string> TallyFromIndex(const Mp4Index& index, std::string_view json,
                                                      const StatedSource& stated,
                                                      std::int64_t fileBytes) {
    const std::optional<nlohmann::json> streams = StreamsOf(json);
    if (!streams || streams->size() != index.tracks.size()) {
        return std::string("the index's tracks are not ffprobe's streams");
    }
    // Floored to whole nanoseconds, so a start of 1/3 s gives 333333333. Bounding it to ±2^62,
    // with the span also at most 2^62, keeps their sum within int64 when it is narrowed below.
    const Int128 startNs = (stated.startSeconds * Rational(kNsPerSecond)).Floor();
    if (startNs < -(Int128(1) << 62) || startNs > (Int128(1) << 62)) {
        return std::string("the file starts at a time too far off");
    }
    PacketTally tally;
    for (std::size_t i = 0; i < index.tracks.size(); ++i) {
        const Mp4Track& track = index.tracks[i];
        const nlohmann::json& stream = (*streams)[i];
        // The optionals from Number are compared with plain values, so a missing or malformed "id"
        // or "nb_frames" never matches. "0x1" matches track 1.
        if (!stream.is_object() || Number(stream, "id", 16) != track.trackId ||
            Number(stream, "nb_frames", 10) != static_cast<std::uint64_t>(track.samples)) {
            return "stream " + std::to_string(i) + " is not the index's track " +
                   std::to_string(track.trackId);
        }
        // The index names bytes beyond the file's present size, for instance when the file is
        // shorter now than when it was indexed.
        if (track.dataEnd > fileBytes) {
            return "the index's samples reach byte " + std::to_string(track.dataEnd) +
                   " of a file of " + std::to_string(fileBytes);
        }
        // A skipped track still uses up its position `i`, so the stream numbers recorded for later
        // tracks stay aligned with ffprobe's.
        if (track.samples == 0) {
            continue; // no packet: as a listing would leave it out
        }
        // The span moves from the track's timescale units to nanoseconds, truncating: a span of
        // 90000 at timescale 90000 gives 1000000000.
        const Int128 spanNs = Int128(track.span) * kNsPerSecond / track.timescale;
        if (spanNs > (Int128(1) << 62)) {
            return std::string("the index's durations are too long");
        }
        StreamPackets packets;
        packets.packets = track.samples;
        packets.bytes = track.bytes;
        // Each MP4 track is taken to begin at the file's stated start and to end one span later.
        packets.firstStartNs = static_cast<std::int64_t>(startNs);
        packets.lastEndNs = static_cast<std::int64_t>(startNs + spanNs);
        tally.Record(static_cast<int>(i), packets);
    }
    return tally;
}

std::variant<PacketTally, std::string> TallyFromIndex(const MkvIndex& index,
                                                      std::string_view json) {
    const std::optional<nlohmann::json> streams = StreamsOf(json);
    // Unlike MP4, ffprobe may list more streams than there are tracks, but the extra ones must be
    // attachments.
    if (!streams || streams->size() < index.tracks.size()) {
        return std::string("the file's tracks are not ffprobe's streams");
    }
    const auto kind = [](const nlohmann::json& stream) {
        // A non-object, a missing key or a non-string type gives the empty string, which never
        // equals an expected kind.
        const auto found = stream.is_object() ? stream.find("codec_type") : stream.end();
        return found != stream.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    for (std::size_t i = index.tracks.size(); i < streams->size(); ++i) {
        if (kind((*streams)[i]) != "attachment") {
            return "stream " + std::to_string(i) + " is none of the file's tracks";
        }
    }
    PacketTally tally;
    for (std::size_t i = 0; i < index.tracks.size(); ++i) {
        const MkvTrack& track = index.tracks[i];
        // Any kind other than video or audio is expected to be a subtitle stream.
        const char* expected = track.kind == MkvTrackKind::Video   ? "video"
                               : track.kind == MkvTrackKind::Audio ? "audio"
                                                                   : "subtitle";
        if (kind((*streams)[i]) != expected) {
            return "stream " + std::to_string(i) + " is not the file's track " +
                   std::to_string(track.number);
        }
        if (track.packets == 0) {
            continue; // no packet: as a listing would leave it out
        }
        StreamPackets packets;
        packets.packets = track.packets;
        packets.bytes = track.bytes;
        // Matroska times come from the walk of block headers, already in nanoseconds, so no stated
        // start is needed.
        packets.firstStartNs = track.firstStartNs;
        packets.lastEndNs = track.lastEndNs;
        tally.Record(static_cast<int>(i), packets);
    }
    return tally;
}

IndexRead ReadFileIndex(const std::string& path, std::string_view head,
                        const MkvReadControl& control) {
    IndexRead read;
    if (LooksLikeMp4(head)) {
        if (const std::optional<std::string> moov = ReadMoovBox(path, read.why)) {
            std::variant<Mp4Index, std::string> index = ReadMp4Index(*moov);
            if (auto* tracks = std::get_if<Mp4Index>(&index)) {
                read.index = std::move(*tracks);
            } else {
                read.why = std::get<std::string>(index);
            }
        }
    } else if (LooksLikeMatroska(head)) {
        MkvRead index = ReadMkvIndexFile(path, control);
        if (auto* tracks = std::get_if<MkvIndex>(&index)) {
            read.index = std::move(*tracks);
        } else if (auto* why = std::get_if<std::string>(&index)) {
            read.why = std::move(*why);
        } else {
            read.stopped = true;
        }
    } else {
        read.why = "the file's kind has no index that states its packets";
    }
    return read;
}

std::variant<PacketTally, std::string> TallyFromIndex(const FileIndex& index, std::string_view json,
                                                      const StatedSource& stated,
                                                      std::int64_t fileBytes) {
    if (const auto* mp4 = std::get_if<Mp4Index>(&index)) {
        return TallyFromIndex(*mp4, json, stated, fileBytes);
    }
    // The Matroska check uses neither `stated` nor `fileBytes`.
    return TallyFromIndex(std::get<MkvIndex>(index), json);
}

} // namespace quillmere::fit
