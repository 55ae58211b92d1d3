/*
 * Tallies ffprobe's packet listing per stream. Feed splits arriving pieces into lines, holding at
 * most one unfinished line in partial_, and ReadLine splits each line into four fields. Add takes
 * the same fields from elsewhere and also tracks the furthest byte position. Both end in Count,
 * which parses the stream number, size and times and updates that stream's packets, bytes and time
 * span. The first failure sets error_ through Fail, after which Feed and Add do nothing, so the
 * error names the first bad line or packet; Finish must follow the last Feed to read a final line
 * with no newline.
 */
#include "packettally.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillmere::fit {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Plain decimal digits, at most `maxDigits` of them (so the value fits).
std::optional<std::int64_t> ReadWhole(std::string_view text, std::size_t maxDigits) {
    // The digit cap keeps the loop below from overflowing: 18 digits stay under 10^18, below the
    // int64 maximum of about 9.2 × 10^18, and callers use 9 for stream numbers and 12 for sizes.
    if (!IsDigits(text) || text.size() > maxDigits) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// "12.345", "-0.023220", "7": at most 9 digits before the point and 9 after,
// in nanoseconds. "N/A" and anything else give nothing; `malformed` tells
// which.
std::optional<std::int64_t> ReadSecondsAsNs(std::string_view text, bool& malformed) {
    malformed = false;
    if (text == "N/A") {
        return std::nullopt;
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Both parts must be digits: "7" has no fraction, but ".5", "7.", an empty text or a bare "-"
    // fail because ReadWhole and IsDigits reject empty text, and "-N/A" is malformed since only
    // the unsigned text is compared with "N/A".
    const std::optional<std::int64_t> seconds = ReadWhole(whole, 9);
    if (!seconds || (point != std::string_view::npos && !IsDigits(fraction)) ||
        fraction.size() > 9) {
        malformed = true;
        return std::nullopt;
    }
    std::int64_t ns = *seconds * kNsPerSecond;
    std::int64_t scale = kNsPerSecond;
    // Each fraction digit is worth a tenth of the one before: "-0.023220" gives 0 s, then 2×10^7 +
    // 3×10^6 + 2×10^5 + 2×10^4 = 23,220,000 ns, negated to -23,220,000.
    for (const char c : fraction) {
        scale /= 10;
        ns += (c - '0') * scale;
    }
    return negative ? -ns : ns;
}

} // namespace

void PacketTally::Feed(std::string_view piece) {
    while (!Failed() && !piece.empty()) {
        const std::size_t newline = piece.find('\n');
        const std::string_view head = piece.substr(0, newline);
        // The length test comes before the newline test, so an over-long line fails even before
        // its end arrives; lineNumber_ is bumped first so the error names the line ReadLine would
        // have counted, and a line of exactly 256 characters still passes.
        if (partial_.size() + head.size() > kMaxLineLength) {
            ++lineNumber_;
            Fail(partial_.empty() ? head : std::string_view(partial_), "is too long");
            return;
        }
        if (newline == std::string_view::npos) {
            partial_.append(head);
            return;
        }
        // A line wholly inside this piece is read straight from it; one begun in an earlier piece
        // is joined in partial_ first, so pieces "0,0.0,0.04,900\n1,0" and ".0,0.02,300\n" give
        // the second line "1,0.0,0.02,300".
        if (partial_.empty()) {
            ReadLine(head);
        } else {
            partial_.append(head);
            const std::string line = std::move(partial_);
            // clear() leaves partial_ empty whatever the move left behind, so the next line starts
            // afresh.
            partial_.clear();
            ReadLine(line);
        }
        piece.remove_prefix(newline + 1);
    }
}

void PacketTally::Finish() {
    if (!Failed() && !partial_.empty()) {
        const std::string line = std::move(partial_);
        partial_.clear();
        ReadLine(line);
    }
}

const StreamPackets* PacketTally::Find(int streamIndex) const {
    const auto found = streams_.find(streamIndex);
    return found == streams_.end() ? nullptr : &found->second;
}

void PacketTally::Fail(std::string_view line, std::string_view what) {
    // Once Add has been used the wording becomes "packet N" instead of "line N"; the shown text is
    // cut to its first 40 characters, with "..." marking the cut.
    error_ = (counted_ ? "packet " : "line ") + std::to_string(lineNumber_) +
             " of the packet listing (\"" + std::string(line.substr(0, 40)) +
             (line.size() > 40 ? "..." : "") + "\") " + std::string(what);
}

void PacketTally::ReadLine(std::string_view line) {
    // Empty lines still advance the count, so later errors match the listing's own line numbers.
    ++lineNumber_;
    if (line.empty()) {
        return; // the end of a packet's side-data section
    }
    // Four fields, then only the empty fields of side-data sections.
    std::array<std::string_view, 4> fields;
    std::string_view rest = line;
    // Each field ends at the next comma; a line such as "0,1.0,0.5" runs out of commas at its
    // third field and fails, while the fourth field may also end at the line's end.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t comma = rest.find(',');
        fields[i] = rest.substr(0, comma);
        if (comma == std::string_view::npos) {
            if (i + 1 != fields.size()) {
                Fail(line, "has fewer than 4 fields");
                return;
            }
            rest = {};
        } else {
            rest.remove_prefix(comma + 1);
        }
    }
    // After the fourth field only commas may remain: "0,1.5,0.04,1200,," passes,
    // "0,1.5,0.04,1200,x" fails.
    if (rest.find_first_not_of(',') != std::string_view::npos) {
        Fail(line, "has more than 4 fields");
        return;
    }
    Count(fields[0], fields[1], fields[2], fields[3], line);
}

void PacketTally::Add(std::string_view stream, std::string_view start, std::string_view duration,
                      std::string_view size, std::string_view pos, std::string_view shown) {
    if (Failed()) {
        return;
    }
    // Here lineNumber_ counts packets, and counted_ makes Fail name them as packets.
    ++lineNumber_;
    counted_ = true;
    if (pos != "N/A") {
        const std::optional<std::int64_t> at = ReadWhole(pos, 18);
        if (!at) {
            Fail(shown, "has a position that is not a number of bytes");
            return;
        }
        // value_or(*at) makes the first position its own maximum; later ones can only raise it.
        furthestPos_ = std::max(furthestPos_.value_or(*at), *at);
    }
    Count(stream, start, duration, size, shown);
}

void PacketTally::Count(std::string_view streamText, std::string_view startText,
                        std::string_view durationText, std::string_view sizeText,
                        std::string_view line) {
    // Nine digits keep a stream number inside int for the casts below; all four fields are parsed
    // before any check, and failures are reported for stream, then size, then time.
    const std::optional<std::int64_t> index = ReadWhole(streamText, 9);
    const std::optional<std::int64_t> size = ReadWhole(sizeText, 12);
    bool startMalformed = false;
    bool durationMalformed = false;
    const std::optional<std::int64_t> start = ReadSecondsAsNs(startText, startMalformed);
    const std::optional<std::int64_t> duration = ReadSecondsAsNs(durationText, durationMalformed);
    if (!index) {
        Fail(line, "has no stream number");
        return;
    }
    if (!size) {
        Fail(line, "has no packet size");
        return;
    }
    // A negative start is accepted but a negative duration is not; "N/A" for either is not
    // malformed.
    if (startMalformed || durationMalformed || (duration && *duration < 0)) {
        Fail(line, "has a time that is not a number of seconds");
        return;
    }
    auto found = streams_.find(static_cast<int>(*index));
    if (found == streams_.end()) {
        // Only a stream not seen before counts against the limit, so the 1025th distinct stream
        // number fails while packets of known streams go on being counted.
        if (streams_.size() == kMaxStreams) {
            Fail(line, "names more streams than a file can have");
            return;
        }
        found = streams_.emplace(static_cast<int>(*index), StreamPackets{}).first;
    }
    StreamPackets& stream = found->second;
    // Checked before anything changes, so a failing packet leaves the stream's totals as they
    // were.
    if (stream.bytes > std::numeric_limits<std::int64_t>::max() - *size) {
        Fail(line, "makes the stream's bytes too many to count");
        return;
    }
    ++stream.packets;
    stream.bytes += *size;
    // A packet with no start time still adds to packets and bytes but not to the span; a missing
    // duration makes its end equal its start.
    if (start) {
        // Both below 10^18 ns, so the sum cannot overflow.
        const std::int64_t end = *start + duration.value_or(0);
        stream.firstStartNs = std::min(stream.firstStartNs.value_or(*start), *start);
        stream.lastEndNs = std::max(stream.lastEndNs.value_or(end), end);
    }
}

} // namespace quillmere::fit
