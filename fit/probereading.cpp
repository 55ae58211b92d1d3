/*
 * Turns ffprobe's JSON description of a file into a StatedSource, then, with a tally of its
 * packets, into the finished source facts or a ProbeError carrying a kind and a message.
 * ReadStatedSource must run first: it checks the format, picks the main video stream, and records
 * each stream's stated start and whether it states its own duration. CompleteWithPackets then uses
 * the packets to check for truncation, fill in frames, bytes and shown spans, and work out a
 * missing duration. Both entry points turn an ArithmeticRangeError from the rational arithmetic
 * into an Unreadable failure. ProberFailed builds the error when ffprobe itself fails. The member
 * readers return nothing for absent or mistyped values, so a malformed member falls back to a
 * default instead of reaching a throwing json conversion.
 */
#include "probereading.h"

#include "quantityparsing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;
using nlohmann::json;

// Wraps the path in double quotes for messages; quotes inside the path are left as they are.
std::string Quoted(std::string_view path) {
    return "\"" + std::string(path) + "\"";
}

// Every failure built in this file goes through here.
ProbeError Failure(ProbeFailure failure, std::string message) {
    return {failure, std::move(message)};
}

// --- typed reads of optional members: nothing when absent or of another type ---

const json* Member(const json& object, const char* key) {
    // Any json value may be passed; a non-object, such as a stream entry that is an array, simply
    // has no members.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A member holding a number or null gives nothing, not its text.
std::optional<std::string> StringMember(const json& object, const char* key) {
    const json* value = Member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// True only for one or more ASCII digits; a sign, space or decimal point makes it false.
bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number from 0 to `limit`: a JSON integer, or a string of digits
// (ffprobe writes sizes, sample rates and bit rates as strings).
std::optional<std::int64_t> WholeMember(const json& object, const char* key,
                                        std::int64_t limit = std::numeric_limits<int>::max()) {
    const json* value = Member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // An unsigned JSON number is compared with the limit before it is narrowed. With the default
    // limit, 3000000000 gives nothing.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(limit)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(number))
                   : std::nullopt;
    }
    // A negative JSON integer gives nothing.
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        return number >= 0 && number <= limit ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    if (!value->is_string()) {
        return std::nullopt;
    }
    const auto& text = value->get_ref<const std::string&>();
    // At most 18 digits keeps the text below 10^18, so stoll cannot overflow an int64.
    if (!IsDigits(text) || text.size() > 18) {
        return std::nullopt;
    }
    const std::int64_t number = std::stoll(text);
    return number <= limit ? std::optional<std::int64_t>(number) : std::nullopt;
}

// 0 when the member is absent, mistyped, negative or above the int range.
int IntMember(const json& object, const char* key) {
    return static_cast<int>(WholeMember(object, key).value_or(0));
}

// "2.024000", "-0.023220": a decimal number of seconds, exactly.
std::optional<Rational> ReadSignedDecimal(std::string_view text) {
    // The sign is removed here and put back on the result, so ReadDecimal only sees the unsigned
    // part. "-0.023220" gives -0.02322.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    // Rejects "", "-", ".5" and "-.5": a digit must come first.
    if (text.empty() || text.front() == '.') {
        return std::nullopt;
    }
    const std::optional<Rational> value = budget::ReadDecimal(text);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

// Only string members are read; a bare JSON number gives nothing.
std::optional<Rational> SecondsMember(const json& object, const char* key) {
    const std::optional<std::string> text = StringMember(object, key);
    return text ? ReadSignedDecimal(*text) : std::nullopt;
}

// "30000/1001" for a rate, "16:15" for a sample aspect: both parts whole, the
// second above 0, as a fraction of 32-bit integers holds them. "0/0" and
// "N/A" give nothing.
std::optional<Rational> ReadRatio(std::string_view text, char separator) {
    // Text without the separator, such as "N/A", gives nothing.
    const std::size_t split = text.find(separator);
    if (split == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view upper = text.substr(0, split);
    const std::string_view lower = text.substr(split + 1);
    // Each part has at most 10 digits, so stoll fits; each is then checked against the int range.
    if (!IsDigits(upper) || !IsDigits(lower) || upper.size() > 10 || lower.size() > 10) {
        return std::nullopt;
    }
    const std::int64_t num = std::stoll(std::string(upper));
    const std::int64_t den = std::stoll(std::string(lower));
    // A zero denominator ("0/0") gives nothing; a zero numerator is allowed here and left for the
    // caller to reject.
    if (den == 0 || num > std::numeric_limits<int>::max() ||
        den > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return Rational(num, den);
}

std::optional<Rational> PositiveRatioMember(const json& object, const char* key, char separator) {
    const std::optional<std::string> text = StringMember(object, key);
    std::optional<Rational> ratio = text ? ReadRatio(*text, separator) : std::nullopt;
    // Only ratios above 0 pass, so "0:1" and "0/1" give nothing. "30000/1001" gives 30000/1001.
    return ratio && *ratio > Rational(0) ? ratio : std::nullopt;
}

// Matroska's per-track "DURATION" tag: "00:00:02.023000000".
std::optional<Rational> ReadClockDuration(std::string_view text) {
    // Both colons must be present; without a first one, the second search is skipped and the text
    // is refused.
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view hours = text.substr(0, first);
    const std::string_view minutes = text.substr(first + 1, second - first - 1);
    const std::string_view seconds = text.substr(second + 1);
    // Hours have 1 to 9 digits and minutes exactly 2. Seconds start with two digits, optionally
    // followed by a decimal point and a fraction.
    if (!IsDigits(hours) || hours.size() > 9 || !IsDigits(minutes) || minutes.size() != 2 ||
        seconds.size() < 2 || !IsDigits(seconds.substr(0, 2)) ||
        (seconds.size() > 2 && seconds[2] != '.')) {
        return std::nullopt;
    }
    const std::optional<Rational> secondsValue = budget::ReadDecimal(seconds);
    const std::int64_t minutesValue = std::stoll(std::string(minutes));
    // Minutes or seconds of 60 or more are refused. "00:00:02.023000000" gives 2.023.
    if (!secondsValue || minutesValue >= 60 || *secondsValue >= Rational(60)) {
        return std::nullopt;
    }
    // Nine digits of hours times 3600 still fits in an int64.
    return Rational(std::stoll(std::string(hours)) * 3600 + minutesValue * 60) + *secondsValue;
}

// A stream's own duration: stated, else Matroska's tag; above 0.
std::optional<Rational> StreamDuration(const json& stream) {
    // A stated "duration" wins; the tag is consulted only when that is absent or unreadable.
    std::optional<Rational> duration = SecondsMember(stream, "duration");
    if (!duration) {
        if (const json* tags = Member(stream, "tags"); tags != nullptr && tags->is_object()) {
            for (const auto& [key, value] : tags->items()) {
                // The key is matched regardless of case: each character is upper-cased and
                // compared with "DURATION". The length check comes first so std::equal never reads
                // past either string. The first string tag that matches is used, even if its value
                // is unreadable.
                if (value.is_string() && key.size() == 8 &&
                    std::equal(key.begin(), key.end(), "DURATION", [](char a, char b) {
                        return std::toupper(static_cast<unsigned char>(a)) == b;
                    })) {
                    duration = ReadClockDuration(value.get_ref<const std::string&>());
                    break;
                }
            }
        }
    }
    // Zero or negative durations count as none.
    return duration && *duration > Rational(0) ? duration : std::nullopt;
}

// Empty when the stream has no tags or the tag is not a string.
std::string Tag(const json& stream, const char* key) {
    const json* tags = Member(stream, "tags");
    return tags != nullptr ? StringMember(*tags, key).value_or("") : "";
}

bool IsAttachedPicture(const json& stream) {
    const json* disposition = Member(stream, "disposition");
    // attached_pic is accepted as the integer 1 or the string "1".
    return disposition != nullptr && WholeMember(*disposition, "attached_pic").value_or(0) == 1;
}

// ffprobe's readers of single pictures: "png_pipe", "jpeg_pipe", "image2"...
bool IsPictureFormat(std::string_view formatName) {
    // Any format name longer than five characters that ends in "_pipe" counts, as well as
    // "image2".
    return formatName == "image2" ||
           (formatName.size() > 5 && formatName.substr(formatName.size() - 5) == "_pipe");
}

// A whole number of degrees, as ffprobe writes a display matrix's rotation
// (-90, 90, 180) or an old "rotate" tag ("90").
std::optional<int> ReadDegrees(const json& value) {
    // A JSON float or any other type leaves this empty and gives nothing.
    std::optional<std::int64_t> degrees;
    if (value.is_number_integer()) {
        degrees = value.get<std::int64_t>();
    } else if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        const bool negative = !text.empty() && text.front() == '-';
        if (negative) {
            text.remove_prefix(1);
        }
        // Up to 6 digits, so the value fits easily before it is reduced modulo 360.
        if (!IsDigits(text) || text.size() > 6) {
            return std::nullopt;
        }
        degrees = std::stoll(std::string(text)) * (negative ? -1 : 1);
    }
    if (!degrees) {
        return std::nullopt;
    }
    // Normalised into 0 to 359: -90 gives ((-90 % 360) + 360) % 360 = 270.
    return static_cast<int>(((*degrees % 360) + 360) % 360);
}

// The turn the picture is shown with, clockwise: a display matrix's rotation
// is counter-clockwise (-90 turns the picture a quarter clockwise), an old
// "rotate" tag clockwise. Only quarter turns count; anything else is 0.
int Rotation(const json& stream) {
    std::optional<int> clockwise;
    if (const json* sides = Member(stream, "side_data_list");
        sides != nullptr && sides->is_array()) {
        // The first side-data entry with a rotation decides. If its value is unreadable, the loop
        // still stops and the "rotate" tag is tried instead.
        for (const json& side : *sides) {
            if (const json* rotation = Member(side, "rotation")) {
                if (const std::optional<int> degrees = ReadDegrees(*rotation)) {
                    // Counter-clockwise becomes clockwise: -90 is read as 270, then (360 - 270) %
                    // 360 = 90.
                    clockwise = (360 - *degrees) % 360;
                }
                break;
            }
        }
    }
    if (!clockwise) {
        if (const json* tags = Member(stream, "tags")) {
            if (const json* rotate = Member(*tags, "rotate")) {
                clockwise = ReadDegrees(*rotate);
            }
        }
    }
    // A turn such as 45 degrees, or none found, gives 0.
    return clockwise && *clockwise % 90 == 0 ? *clockwise : 0;
}

VideoStreamFacts ReadVideo(const json& stream, int index) {
    VideoStreamFacts video;
    video.index = index;
    video.codec = StringMember(stream, "codec_name").value_or("");
    // 0 when absent or unreadable.
    video.width = IntMember(stream, "width");
    video.height = IntMember(stream, "height");
    // "0:1" (unknown) and absent mean square pixels.
    video.sampleAspect = PositiveRatioMember(stream, "sample_aspect_ratio", ':').value_or(1);
    video.rotationDegrees = Rotation(stream);
    video.fieldOrder = StringMember(stream, "field_order").value_or("");
    video.pixelFormat = StringMember(stream, "pix_fmt").value_or("");
    video.colorTransfer = StringMember(stream, "color_transfer").value_or("");
    video.colorPrimaries = StringMember(stream, "color_primaries").value_or("");
    video.colorSpace = StringMember(stream, "color_space").value_or("");
    return video;
}

// fileDuration is the format's stated duration, or 0 when the duration will come from packets;
// Complete then replaces it.
AudioStreamFacts ReadAudio(const json& stream, int index, int audioIndex,
                           const Rational& fileDuration) {
    AudioStreamFacts audio;
    audio.index = index;
    audio.audioIndex = audioIndex;
    audio.codec = StringMember(stream, "codec_name").value_or("");
    audio.sampleRate = IntMember(stream, "sample_rate");
    audio.channels = IntMember(stream, "channels");
    audio.channelLayout = StringMember(stream, "channel_layout").value_or("");
    // "unknown" is stored as an empty layout, the same as an absent one.
    if (audio.channelLayout == "unknown") {
        audio.channelLayout.clear();
    }
    audio.durationSeconds = StreamDuration(stream).value_or(fileDuration);
    // Nothing when the stream states no bit rate. The limit of half the int64 range leaves
    // headroom for arithmetic on the value.
    audio.statedBitsPerSecond =
        WholeMember(stream, "bit_rate", std::numeric_limits<std::int64_t>::max() / 2);
    audio.language = Tag(stream, "language");
    audio.title = Tag(stream, "title");
    return audio;
}

// A "video" reaching here is a video stream other than the one chosen; anything unrecognised is
// reported as data.
std::string OtherKind(const std::string& codecType) {
    if (codecType == "video" || codecType == "subtitle" || codecType == "attachment") {
        return codecType;
    }
    return "data";
}

// Builds everything that can be known without packets; Complete finishes the job.
std::variant<StatedSource, ProbeError> ReadDocument(std::string_view path, const json& document) {
    const json* format = Member(document, "format");
    const json* streams = Member(document, "streams");
    // The format object is required; the streams array may be missing, which is reported as no
    // video below.
    if (format == nullptr || !format->is_object()) {
        return Failure(ProbeFailure::Unreadable,
                       "cannot read " + Quoted(path) + ": ffprobe described no format");
    }
    StatedSource stated;
    SourceMedia& media = stated.media;
    media.path = std::string(path);
    media.formatName = StringMember(*format, "format_name").value_or("");
    // File size up to 2^62, else 0.
    media.fileBytes = WholeMember(*format, "size", std::int64_t{1} << 62).value_or(0);
    if (const json* chapters = Member(document, "chapters"); chapters && chapters->is_array()) {
        // The chapter count is capped at a million so it fits an int.
        media.chapters = static_cast<int>(std::min<std::size_t>(chapters->size(), 1'000'000));
    }

    // Which streams are pictures, and is any a video?
    const json* videoStream = nullptr;
    bool anyCover = false;
    bool anyAudio = false;
    if (streams != nullptr && streams->is_array()) {
        // The first video stream that is not an attached picture becomes the main one; covers are
        // only noted.
        for (const json& stream : *streams) {
            const std::string type = StringMember(stream, "codec_type").value_or("");
            anyAudio = anyAudio || type == "audio";
            if (type != "video") {
                continue;
            }
            if (IsAttachedPicture(stream)) {
                anyCover = true;
            } else if (videoStream == nullptr) {
                videoStream = &stream;
            }
        }
    }
    // The checks run in order: no picture stream at all, then a single-picture format, then a file
    // whose only picture is a cover.
    if (videoStream == nullptr && !anyCover) {
        return Failure(ProbeFailure::NotVideo,
                       Quoted(path) +
                           (anyAudio ? " holds only sound, no video" : " holds no video"));
    }
    if (IsPictureFormat(media.formatName)) {
        return Failure(ProbeFailure::NotVideo, Quoted(path) + " is a picture, not a video");
    }
    if (videoStream == nullptr) {
        return Failure(ProbeFailure::NoVideoStream,
                       Quoted(path) + " holds no video stream: its only picture is an attached "
                                      "cover");
    }
    // A file written as a stream (a browser's WebM) states no duration: its
    // packets' span stands in for it once they are counted.
    const std::optional<Rational> duration = SecondsMember(*format, "duration");
    // A stated duration of zero or less is refused. An absent one is left for the packets.
    if (duration && *duration <= Rational(0)) {
        return Failure(ProbeFailure::NoDuration, Quoted(path) + " lasts no time at all");
    }
    media.durationFromPackets = !duration;
    media.durationSeconds = duration.value_or(0);
    // The file's start is 0 when not stated.
    stated.startSeconds = SecondsMember(*format, "start_time").value_or(0);
    media.startSeconds = stated.startSeconds;

    // From here on `streams` is an array: it held the video stream.
    int position = 0;
    int audioIndex = 0;
    for (const json& stream : *streams) {
        // The stream's own "index" is used when present, else its position in the array.
        const int index = static_cast<int>(WholeMember(stream, "index").value_or(position));
        ++position;
        const std::string type = StringMember(stream, "codec_type").value_or("");
        // Keyed by stream index; a repeated index overwrites the earlier entry.
        stated.streamStarts[index] = SecondsMember(stream, "start_time");
        stated.ownDuration[index] = StreamDuration(stream).has_value();
        // Pointer identity picks exactly the stream chosen above, even when several video streams
        // exist.
        if (&stream == videoStream) {
            media.video = ReadVideo(stream, index);
            stated.videoDuration = StreamDuration(stream);
            stated.videoRealRate = PositiveRatioMember(stream, "r_frame_rate", '/');
            // The average rate falls back to r_frame_rate, else 0; a 0 is later replaced by frames
            // over duration.
            media.video.averageFrameRate = PositiveRatioMember(stream, "avg_frame_rate", '/')
                                               .value_or(stated.videoRealRate.value_or(0));
        } else if (type == "audio") {
            // audioIndex counts audio streams from 0, in the order ffprobe lists them.
            media.audio.push_back(ReadAudio(stream, index, audioIndex++, media.durationSeconds));
        } else {
            // Covers and every other non-audio stream are listed under others with their kind,
            // codec, language and title.
            const bool cover = type == "video" && IsAttachedPicture(stream);
            media.others.push_back({index, cover ? "cover picture" : OtherKind(type),
                                    StringMember(stream, "codec_name").value_or(""),
                                    Tag(stream, "language"), Tag(stream, "title")});
        }
    }
    return stated;
}

// Packet times are counted in nanoseconds.
Rational NsToSeconds(std::int64_t ns) {
    return Rational(ns, 1'000'000'000);
}

// |a - b| > the larger of `least` and `share` of b.
bool Disagree(const Rational& a, const Rational& b, const Rational& least, const Rational& share) {
    // Example: a = 100, b = 97, least 1, share 1/100. The room is max(0.97, 1) = 1, and the gap of
    // 3 exceeds it, so they disagree.
    const Rational gap = a > b ? a - b : b - a;
    const Rational room = b * share;
    return gap > (room > least ? room : least);
}

// Variable when the frame count strays from average rate x duration by more than one frame or 1 %.
// At 30 frames/s over 10 s, 300 are expected and 296 is variable.
bool IsVariableRate(const VideoStreamFacts& video, const StatedSource& stated) {
    const Rational percent(1, 100);
    if (video.averageFrameRate > Rational(0) &&
        Disagree(Rational(video.frames), video.averageFrameRate * video.durationSeconds,
                 Rational(1), percent)) {
        return true;
    }
    // A stated average apart from the rate every timestamp fits, unless that
    // is a whole multiple of it, as a field rate is of the frame rate.
    if (stated.videoRealRate && video.averageFrameRate > Rational(0)) {
        // Example: r_frame_rate 60 and average 30 give 2, whole, so constant. r_frame_rate 30
        // against an average of 29.5 is not whole, and the gap of 0.5 exceeds 0.295, so variable.
        const Rational times = *stated.videoRealRate / video.averageFrameRate;
        return !times.IsWhole() &&
               Disagree(*stated.videoRealRate, video.averageFrameRate, Rational(0), percent);
    }
    return false;
}

// A stream's shown span: from the later of its first packet and its stated
// start (earlier packets are pre-roll an edit list hides) to its last end.
struct ShownSpan {
    Rational start;
    Rational end;
    Rational hidden; // seconds of packets before the shown start
};

std::optional<ShownSpan> ShownSpanOf(const StreamPackets& packets,
                                     const std::optional<Rational>& statedStart) {
    // A span needs both the first packet's start and the last packet's end.
    if (!packets.firstStartNs || !packets.lastEndNs) {
        return std::nullopt;
    }
    ShownSpan span{NsToSeconds(*packets.firstStartNs), NsToSeconds(*packets.lastEndNs),
                   Rational(0)};
    // Only a stated start strictly inside the packets' span moves the start; the packets before it
    // count as hidden.
    if (statedStart && *statedStart > span.start && *statedStart < span.end) {
        span.hidden = *statedStart - span.start;
        span.start = *statedStart;
    }
    return span;
}

// Finishes a StatedSource with the packet tally. It takes stated by value so it can move the media
// out.
ProbeResult Complete(StatedSource stated, const PacketTally& tally) {
    SourceMedia& media = stated.media;
    const std::string path = Quoted(media.path);
    // A tally that failed to read packets makes the whole file unreadable.
    if (tally.Failed()) {
        return Failure(ProbeFailure::Unreadable,
                       "cannot read the packets of " + path + ": " + tally.Error());
    }
    const StreamPackets* video = tally.Find(media.video.index);
    // The video stream must have at least one packet.
    if (video == nullptr || video->packets == 0) {
        return Failure(ProbeFailure::Truncated, path + " is cut short: it holds no video frames");
    }
    // A single video frame without audio is a still picture. With audio it is kept, like a song
    // with a still image.
    if (video->packets == 1 && media.audio.empty()) {
        return Failure(ProbeFailure::NotVideo, path + " is a single picture, not a video");
    }
    // Nothing when the stream is unknown or states no start.
    const auto statedStart = [&stated](int index) -> std::optional<Rational> {
        const auto found = stated.streamStarts.find(index);
        return found == stated.streamStarts.end() ? std::nullopt : found->second;
    };

    // The packets of every stream end well before the stated end?
    std::optional<std::int64_t> firstNs;
    std::optional<std::int64_t> lastNs;
    for (const auto& [index, stream] : tally.Streams()) {
        if (stream.firstStartNs) {
            firstNs = std::min(firstNs.value_or(*stream.firstStartNs), *stream.firstStartNs);
            lastNs = std::max(lastNs.value_or(*stream.lastEndNs), *stream.lastEndNs);
        }
    }
    if (media.durationFromPackets) {
        // firstNs and lastNs are set together, so firstNs exists whenever lastNs does.
        if (!lastNs || *lastNs <= *firstNs) {
            return Failure(ProbeFailure::NoDuration,
                           path + " does not state how long it lasts, and its packets carry no "
                                  "times to tell");
        }
        // From the file's start, as a stated duration counts.
        const Rational first = NsToSeconds(*firstNs);
        // Measured from the later of the first packet and the stated file start. Start 0, first
        // packet 0.5 s and last end 10 s give 9.5 s.
        const Rational start = first > stated.startSeconds ? first : stated.startSeconds;
        media.durationSeconds = NsToSeconds(*lastNs) - start;
        if (media.durationSeconds <= Rational(0)) {
            return Failure(ProbeFailure::NoDuration, path + " lasts no time at all");
        }
        // Every audio track takes this duration, replacing any of its own; the loop below refines
        // it for tracks without one.
        for (AudioStreamFacts& audio : media.audio) {
            audio.durationSeconds = media.durationSeconds;
        }
    } else if (lastNs) {
        // Truncated when the packets end more than max(0.5 s, 1 %) short of the stated end. A file
        // that states 120 s and whose packets end at 100 s is 20 s short, over the 1.2 s allowed.
        const Rational covered = NsToSeconds(*lastNs) - stated.startSeconds;
        const Rational shortfall = media.durationSeconds - covered;
        const Rational share = media.durationSeconds * Rational(1, 100);
        if (shortfall > std::max(Rational(1, 2), share)) {
            return Failure(ProbeFailure::Truncated,
                           path + " is cut short: its packets end at " +
                               budget::ToFixedString(std::max(covered, Rational(0)), 2) +
                               " s of the " + budget::ToFixedString(media.durationSeconds, 2) +
                               " s it states");
        }
    }

    VideoStreamFacts& facts = media.video;
    facts.bytes = video->bytes;
    facts.frames = video->packets;
    // Start defaults to the stream's stated start, else the file's; a usable shown span overrides
    // it below.
    facts.startSeconds = statedStart(facts.index).value_or(stated.startSeconds);
    const std::optional<ShownSpan> shown = ShownSpanOf(*video, statedStart(facts.index));
    if (shown && shown->end > shown->start) {
        facts.startSeconds = shown->start;
        facts.durationSeconds = shown->end - shown->start;
        if (shown->hidden > Rational(0)) {
            // Pre-roll frames at the rate every timestamp fits, else at the
            // rate of all the packets.
            const Rational rate =
                stated.videoRealRate
                    ? *stated.videoRealRate
                    : Rational(video->packets) / (facts.durationSeconds + shown->hidden);
            facts.hiddenFrames = std::min<std::int64_t>(
                static_cast<std::int64_t>(budget::RoundToNearest(shown->hidden * rate)),
                video->packets - 1);
            facts.frames -= facts.hiddenFrames;
        }
    } else {
        // Without a usable packet span, the stream's stated duration is used, else the file's.
        facts.durationSeconds = stated.videoDuration.value_or(media.durationSeconds);
    }
    facts.realFrameRate = stated.videoRealRate.value_or(0);
    if (facts.averageFrameRate == Rational(0)) {
        // Only reached when neither rate member was usable: the average becomes frames over the
        // shown duration.
        facts.averageFrameRate = Rational(facts.frames) / facts.durationSeconds;
    }
    // Decided after frames, duration and both rates are final.
    facts.variableFrameRate = IsVariableRate(facts, stated);

    for (AudioStreamFacts& audio : media.audio) {
        audio.startSeconds = statedStart(audio.index).value_or(stated.startSeconds);
        if (const StreamPackets* packets = tally.Find(audio.index)) {
            audio.packets = packets->packets;
            audio.bytes = packets->bytes;
            if (const std::optional<ShownSpan> span =
                    ShownSpanOf(*packets, statedStart(audio.index));
                span && span->end > span->start) {
                audio.startSeconds = span->start;
                // A track that states its own duration keeps it; others take their packets' shown
                // span.
                if (!stated.ownDuration[audio.index]) {
                    audio.durationSeconds = span->end - span->start;
                }
            }
        }
        // The audio rate is measured from the bytes counted over the track's duration, in bits per
        // second.
        audio.bitsPerSecond = Rational(audio.bytes) * Rational(8) / audio.durationSeconds;
    }
    media.startSeconds = stated.startSeconds;
    // The media start moves to the first packet only when the duration was derived from packets,
    // matching the start used above.
    if (firstNs && NsToSeconds(*firstNs) > media.startSeconds && media.durationFromPackets) {
        media.startSeconds = NsToSeconds(*firstNs);
    }
    return std::move(media);
}

} // namespace

std::variant<StatedSource, ProbeError> ReadStatedSource(std::string_view path,
                                                        std::string_view json) {
    // Parses without exceptions: a parse failure yields a discarded value, checked next.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return Failure(ProbeFailure::Unreadable,
                       "cannot read " + Quoted(path) + ": ffprobe's description is not JSON");
    }
    try {
        // Rational overflow anywhere while reading becomes an Unreadable failure instead of
        // propagating.
        return ReadDocument(path, document);
    } catch (const budget::ArithmeticRangeError&) {
        return Failure(ProbeFailure::Unreadable,
                       "cannot read " + Quoted(path) + ": its numbers are too large");
    }
}

ProbeResult CompleteWithPackets(StatedSource stated, const PacketTally& tally) {
    // The path is copied before stated is moved, so the overflow message can still name it.
    const std::string path = stated.media.path;
    try {
        return Complete(std::move(stated), tally);
    } catch (const budget::ArithmeticRangeError&) {
        return Failure(ProbeFailure::Unreadable,
                       "cannot read " + Quoted(path) + ": its numbers are too large");
    }
}

ProbeError ProberFailed(std::string_view path, std::string_view stderrText) {
    // The last line is the verdict ("x.mp4: Invalid data found when processing
    // input"); the last reader's note before it, if any, says why ("[mov,mp4,...
    // @ 0x55d0] moov atom not found").
    std::string_view reason;
    std::string_view detail;
    // Lines are taken from the end. Trailing line breaks are stripped; the last line becomes the
    // reason. The line before it becomes the detail only when it starts with "[" and holds "] ".
    // At most two lines are looked at.
    while (!stderrText.empty()) {
        const std::size_t end = stderrText.find_last_not_of("\r\n");
        if (end == std::string_view::npos) {
            break;
        }
        stderrText = stderrText.substr(0, end + 1);
        const std::size_t newline = stderrText.rfind('\n');
        const std::string_view line =
            newline == std::string_view::npos ? stderrText : stderrText.substr(newline + 1);
        stderrText =
            newline == std::string_view::npos ? std::string_view{} : stderrText.substr(0, newline);
        if (reason.empty()) {
            reason = line;
        } else if (const std::size_t close = line.find("] ");
                   line.front() == '[' && close != std::string_view::npos) {
            detail = line.substr(close + 2);
            break;
        } else {
            break;
        }
    }
    // Removes a leading "file:<path>: " or "<path>: " from the reason, so "x.mp4: Invalid data
    // found when processing input" keeps only its message.
    for (const std::string& prefix :
         {"file:" + std::string(path) + ": ", std::string(path) + ": "}) {
        if (reason.substr(0, prefix.size()) == prefix) {
            reason.remove_prefix(prefix.size());
            break;
        }
    }
    // With no text at all, "ffprobe failed" stands in. The detail is added in parentheses unless
    // it repeats the reason.
    std::string text = reason.empty() ? std::string("ffprobe failed") : std::string(reason);
    if (!detail.empty() && detail != reason) {
        text += " (" + std::string(detail) + ")";
    }
    // The message is cut to 300 bytes.
    if (text.size() > 300) {
        text.resize(300);
    }
    return Failure(ProbeFailure::Unreadable, "cannot read " + Quoted(path) + ": " + text);
}

} // namespace quillmere::fit
