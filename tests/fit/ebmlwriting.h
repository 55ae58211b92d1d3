/*
 * Builds Matroska files as byte strings for the tests, one element at a time. Each element is its
 * ID bytes, then either a size that is always 8 bytes long or the unknown-size marker, then its
 * payload. The helpers nest by plain string concatenation, so Header() followed by Segment(Info()
 * + Tracks(...) + Cluster(...)) lays out a file from nested calls. Unsigned writes a value in as
 * few bytes as it needs. Track adds the audio or video child a probe looks for, and BlockBody lays
 * out a block's header, its lace sizes and its frames.
 */
#pragma once

// Matroska files written byte by byte for the tests: elements of known or
// unknown size, tracks, and blocks with each kind of lacing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::fit::ebml {

// The ID as the file writes it (its length marker is part of it).
inline std::string Id(std::uint32_t id) {
    // Writes the ID big-endian, starting from its first nonzero byte, since the ID carries its own
    // length marker in its top bits. 0x1A45DFA3 gives 4 bytes and 0xA3 gives one. The shift == 0
    // check keeps a single zero byte for id 0.
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!bytes.empty() || (id >> shift) != 0 || shift == 0) {
            bytes += static_cast<char>((id >> shift) & 0xFF);
        }
    }
    return bytes;
}

// A size in 8 bytes, as muxers that write sizes after the fact do.
inline std::string Size(std::uint64_t size) {
    // The first byte, 0x01, marks an 8-byte size. The low 56 bits of the size follow in 7 bytes,
    // so a size of 5 gives 01 00 00 00 00 00 00 05.
    std::string bytes(1, '\x01');
    for (int shift = 48; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((size >> shift) & 0xFF);
    }
    return bytes;
}
// This is the 8-byte size with every value bit set, which EBML reserves for a size that is not
// known.
inline const std::string kUnknownSize = "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF";

inline std::string Element(std::uint32_t id, const std::string& payload) {
    return Id(id) + Size(payload.size()) + payload;
}
inline std::string UnknownSized(std::uint32_t id, const std::string& payload) {
    return Id(id) + kUnknownSize + payload;
}
// Writes minimal big-endian bytes, with a single zero byte for 0. For example, 1,000,000 (0xF4240)
// gives 0F 42 40.
inline std::string Unsigned(std::uint32_t id, std::uint64_t value) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        if (!bytes.empty() || (value >> shift) != 0 || shift == 0) {
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    return Element(id, bytes);
}
inline std::string Text(std::uint32_t id, const std::string& text) {
    return Element(id, text);
}

inline std::string Header(const std::string& docType = "matroska") {
    return Element(0x1A45DFA3, Unsigned(0x4286, 1) + Text(0x4282, docType));
}
// The default scale of 1,000,000 ns makes cluster and block times count milliseconds.
inline std::string Info(std::uint64_t timecodeScale = 1'000'000) {
    return Element(0x1549A966, Unsigned(0x2AD7B1, timecodeScale));
}

struct TrackEntry {
    TrackEntry(std::uint64_t number_, std::uint64_t type_ = 2, std::string codec_ = "A_PCM/INT/LIT",
              std::uint64_t defaultDurationNs_ = 0, std::uint64_t codecDelayNs_ = 0,
              std::string extra_ = {})
        : number(number_), type(type_), codec(std::move(codec_)),
          defaultDurationNs(defaultDurationNs_), codecDelayNs(codecDelayNs_),
          extra(std::move(extra_)) {}

    std::uint64_t number;
    std::uint64_t type; // 1 video, 2 audio, 0x11 subtitles
    std::string codec;
    std::uint64_t defaultDurationNs;
    std::uint64_t codecDelayNs;
    std::string extra; // further children of the entry
};
// The track number is written twice, as the number and again as the UID. The default duration and
// the codec delay are written only when they are nonzero. Types other than 1 and 2 get no audio or
// video child.
inline std::string Track(const TrackEntry& track) {
    std::string entry = Unsigned(0xD7, track.number) + Unsigned(0x73C5, track.number) +
                        Unsigned(0x83, track.type) + Text(0x86, track.codec);
    if (track.defaultDurationNs != 0) {
        entry += Unsigned(0x23E383, track.defaultDurationNs);
    }
    if (track.codecDelayNs != 0) {
        entry += Unsigned(0x56AA, track.codecDelayNs);
    }
    if (track.type == 2) {
        // 8 kHz mono 16-bit PCM, as ffprobe needs it to describe the track.
        entry += Element(0xE1, Element(0xB5, std::string("\x40\xBF\x40\x00\x00\x00\x00\x00", 8)) +
                                   Unsigned(0x9F, 1) + Unsigned(0x6264, 16));
    } else if (track.type == 1) {
        // Gives the video child a 64x48 picture as its pixel width and height.
        entry += Element(0xE0, Unsigned(0xB0, 64) + Unsigned(0xBA, 48));
    }
    return Element(0xAE, entry + track.extra);
}
inline std::string Tracks(const std::vector<TrackEntry>& entries) {
    std::string tracks;
    for (const TrackEntry& entry : entries) {
        tracks += Track(entry);
    }
    return Element(0x1654AE6B, tracks);
}

// Each enumerator's value is the two-bit lacing code that goes into the block flags.
enum class Lacing { None = 0, Xiph = 1, Fixed = 2, Ebml = 3 };

// A block's payload (SimpleBlock or Block): track, time, flags, the lace
// header and frames of the given sizes, filled with a byte of their own.
inline std::string BlockBody(std::uint64_t track, std::int16_t time,
                             const std::vector<std::size_t>& frames, Lacing lacing) {
    // Writes the track number as a 1-byte EBML number, so the number must be below 128.
    std::string body(1, static_cast<char>(0x80 | track));
    // Writes the time, relative to the cluster, as a signed 16-bit big-endian value: -1 gives FF
    // FF.
    body += static_cast<char>((static_cast<std::uint16_t>(time) >> 8) & 0xFF);
    body += static_cast<char>(static_cast<std::uint16_t>(time) & 0xFF);
    // Sets bit 0x80, the key-frame bit of a SimpleBlock, and puts the lacing code in bits 1 and 2.
    // Ebml gives 0x86.
    body += static_cast<char>(0x80 | static_cast<int>(lacing) << 1);
    if (lacing != Lacing::None) {
        // Writes the lace count less one, so a laced block needs at least one frame. The last
        // frame's size is never written, since it is whatever remains of the payload.
        body += static_cast<char>(frames.size() - 1);
    }
    if (lacing == Lacing::Xiph) {
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            // Writes each size but the last as 255s, then the remainder: 600 gives FF FF 5A.
            body += std::string(frames[i] / 255, '\xFF') + static_cast<char>(frames[i] % 255);
        }
    } else if (lacing == Lacing::Ebml) {
        // 2-byte numbers: the first size, then differences biased by 8191.
        const auto number = [](std::uint64_t value) {
            // 0x40 marks a 2-byte EBML number, which leaves 14 bits for the value.
            return std::string{static_cast<char>(0x40 | (value >> 8)),
                               static_cast<char>(value & 0xFF)};
        };
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            // For frames of 100, 120 and 90 bytes, 100 is written as 40 64. Next, 120 - 100 + 8191
            // = 8211 is written as 60 13. The 90 is not written.
            body += i == 0 ? number(frames[0])
                           : number(static_cast<std::uint64_t>(
                                 static_cast<std::int64_t>(frames[i]) -
                                 static_cast<std::int64_t>(frames[i - 1]) + 8191));
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Frame i is filled with the letter 'a' + i mod 26, so a frame read from the wrong offset
        // shows up.
        body += std::string(frames[i], static_cast<char>('a' + i % 26));
    }
    return body;
}
inline std::string SimpleBlock(std::uint64_t track, std::int16_t time,
                               const std::vector<std::size_t>& frames,
                               Lacing lacing = Lacing::None) {
    return Element(0xA3, BlockBody(track, time, frames, lacing));
}
inline std::string BlockGroup(std::uint64_t track, std::int16_t time,
                              const std::vector<std::size_t>& frames, Lacing lacing,
                              std::uint64_t duration) {
    // Puts the Block inside a BlockGroup, followed by the group's duration element.
    return Element(0xA0, Element(0xA1, BlockBody(track, time, frames, lacing)) +
                             Unsigned(0x9B, duration));
}
inline std::string Cluster(std::uint64_t time, const std::string& blocks) {
    // The cluster's time is written before its blocks.
    return Element(0x1F43B675, Unsigned(0xE7, time) + blocks);
}
inline std::string UnknownCluster(std::uint64_t time, const std::string& blocks) {
    // The cluster's size is unknown, so its end can only be found from what follows it.
    return UnknownSized(0x1F43B675, Unsigned(0xE7, time) + blocks);
}
inline std::string Segment(const std::string& children) {
    return Element(0x18538067, children);
}
inline std::string UnknownSegment(const std::string& children) {
    return UnknownSized(0x18538067, children);
}

} // namespace quillmere::fit::ebml
