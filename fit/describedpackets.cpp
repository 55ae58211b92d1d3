#include "describedpackets.h"

#include <array>

namespace quillmere::fit {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The members of one packet's entry, `{ "stream_index": 0, "size": "52", ... }`,
// read without building a document: only the named members are looked at,
// their values taken as they are written (quotes off). A nested value (side
// data) is skipped. The outer reading has already checked that the entry's
// strings and brackets are whole.
class EntryReader {
public:
    explicit EntryReader(std::string_view text) : text_(text) {}

    std::string_view stream;
    std::string_view start = "N/A";
    std::string_view duration = "N/A";
    std::string_view size;
    std::string_view pos = "N/A";

    // False when the entry is not an object of members.
    bool Read() {
        at_ = 1; // past "{"
        SkipSpace();
        if (Peek() == '}') {
            return true;
        }
        while (at_ < text_.size()) {
            std::string_view key;
            std::string_view value;
            if (!ReadString(key)) {
                return false;
            }
            SkipSpace();
            if (Peek() != ':') {
                return false;
            }
            ++at_;
            SkipSpace();
            if (!ReadValue(value)) {
                return false;
            }
            Take(key, value);
            SkipSpace();
            if (Peek() == ',') {
                ++at_;
                SkipSpace();
                continue;
            }
            return Peek() == '}';
        }
        return false;
    }

private:
    [[nodiscard]] char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) {
            ++at_;
        }
    }
    // A string without escapes: the members read here never hold one.
    bool ReadString(std::string_view& into) {
        if (Peek() != '"') {
            return false;
        }
        const std::size_t close = text_.find('"', at_ + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        into = text_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        return into.find('\\') == std::string_view::npos;
    }
    bool ReadValue(std::string_view& into) {
        const char first = Peek();
        if (first == '"') {
            const std::size_t begin = at_;
            // A value's string may hold escapes; they end nothing but it.
            for (++at_; at_ < text_.size(); ++at_) {
                if (text_[at_] == '\\') {
                    ++at_;
                } else if (text_[at_] == '"') {
                    into = text_.substr(begin + 1, at_ - begin - 1);
                    ++at_;
                    return true;
                }
            }
            return false;
        }
        if (first == '{' || first == '[') {
            int depth = 0;
            bool inString = false;
            for (; at_ < text_.size(); ++at_) {
                const char c = text_[at_];
                if (inString) {
                    if (c == '\\') {
                        ++at_;
                    } else if (c == '"') {
                        inString = false;
                    }
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    ++at_;
                    into = {};
                    return true;
                }
            }
            return false;
        }
        const std::size_t begin = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' &&
               !IsSpace(text_[at_])) {
            ++at_;
        }
        into = text_.substr(begin, at_ - begin);
        return !into.empty();
    }
    void Take(std::string_view key, std::string_view value) {
        if (key == "stream_index") {
            stream = value;
        } else if (key == "pts_time") {
            start = value;
        } else if (key == "duration_time") {
            duration = value;
        } else if (key == "size") {
            size = value;
        } else if (key == "pos") {
            pos = value;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

void DescribedPackets::Fail(std::string what) {
    if (error_.empty()) {
        error_ = std::move(what);
    }
}

void DescribedPackets::Keep(char c) {
    if (description_.size() == maxDescriptionBytes_) {
        tooLong_ = true;
        Fail("ffprobe's description passed " + std::to_string(maxDescriptionBytes_ >> 20) +
             " MiB, more than any real file's");
        return;
    }
    description_ += c;
}

void DescribedPackets::ReadEntry() {
    EntryReader reader(entry_);
    if (!reader.Read()) {
        Fail("a packet's entry in ffprobe's listing is not an object of members");
    } else if (reader.stream.empty() || reader.size.empty()) {
        Fail("a packet in ffprobe's listing has no stream number or no size");
    } else {
        tally_.Add(reader.stream, reader.start, reader.duration, reader.size, reader.pos, entry_);
    }
    entry_.clear();
}

void DescribedPackets::Feed(std::string_view piece) {
    // Where the character goes: inside the packets array, to the entry being
    // read (or nowhere, for the commas between entries); else it is kept.
    const auto route = [this](char c) {
        if (!inPackets_) {
            Keep(c);
        } else if (depth_ >= 3) {
            if (entry_.size() == kMaxEntryBytes) {
                Fail("a packet's entry in ffprobe's listing is longer than any real one");
                return;
            }
            entry_ += c;
        } else if (!IsSpace(c) && c != ',') {
            Fail("ffprobe's packet listing holds something that is not a packet");
        }
    };
    for (const char c : piece) {
        if (Failed()) {
            return;
        }
        if (inString_) {
            route(c);
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            } else if (depth_ == 1 && lastKey_.size() < 16) {
                lastKey_ += c;
            }
            continue;
        }
        if (depth_ == 0 && !IsSpace(c) && (ended_ || c != '{')) {
            Fail(ended_ ? "ffprobe printed more after its description's end"
                        : "ffprobe's description is not a JSON object");
            return;
        }
        switch (c) {
        case '"':
            inString_ = true;
            if (depth_ == 1) {
                lastKey_.clear();
            }
            route(c);
            break;
        case '{':
        case '[':
            if (depth_ == kMaxDepth) {
                Fail("ffprobe's description nests deeper than any real one");
                return;
            }
            open_[static_cast<std::size_t>(depth_++)] = c;
            if (c == '[' && depth_ == 2 && lastKey_ == "packets" && !packetsSeen_) {
                inPackets_ = true;
                packetsSeen_ = true;
                Keep(c);
            } else {
                route(c);
            }
            break;
        case '}':
        case ']':
            if (depth_ == 0 ||
                open_[static_cast<std::size_t>(depth_ - 1)] != (c == '}' ? '{' : '[')) {
                Fail("ffprobe's description has brackets that do not match");
                return;
            }
            if (inPackets_ && depth_ == 2) {
                inPackets_ = false;
                --depth_;
                Keep(c);
                break;
            }
            route(c);
            --depth_;
            if (inPackets_ && depth_ == 2) {
                ReadEntry();
            }
            ended_ = depth_ == 0;
            break;
        default:
            route(c);
            break;
        }
    }
}

void DescribedPackets::Finish() {
    if (!Failed() && !ended_) {
        Fail(description_.empty() && !packetsSeen_ ? "ffprobe printed no description"
                                                   : "ffprobe's description ends before its end");
    }
}

} // namespace quillmere::fit
