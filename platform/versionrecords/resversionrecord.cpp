/*
 * Walks the entries of a .res file and returns the data of the first one whose type is the ordinal
 * RT_VERSION. Each entry is a header of HeaderSize bytes (its first eight are DataSize and
 * HeaderSize), then DataSize bytes of data, then padding to 4 bytes. Any damaged entry before the
 * match ends the walk with an error.
 */
#include "resversionrecord.h"

#include "binaryreader.h"
#include "versionrecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::platform {
namespace {

// DataSize, HeaderSize, the shortest type and name (an ordinal each),
// DataVersion, MemoryFlags, LanguageId, Version, Characteristics.
constexpr std::uint32_t kMinHeaderSize = 32;
constexpr std::uint16_t kOrdinalMarker = 0xFFFF;
constexpr std::uint16_t kVersionResourceType = 16; // RT_VERSION

// A resource type or name: an ordinal, or a zero-terminated UTF-16 string,
// which is no ordinal and so never RT_VERSION.
Expected<std::optional<std::uint16_t>> ReadOrdinal(BinaryReader& header) {
    // The probe is copied back only for an ordinal. For a string the caller's reader is instead
    // moved past the string by ReadUtf16String, so either way it ends up after the name.
    BinaryReader probe = header;
    const Expected<std::uint16_t> first = probe.Read<std::uint16_t>();
    if (!first) {
        return first.Error();
    }
    if (*first == kOrdinalMarker) {
        const Expected<std::uint16_t> ordinal = probe.Read<std::uint16_t>();
        if (!ordinal) {
            return ordinal.Error();
        }
        header = probe;
        return std::optional<std::uint16_t>(*ordinal);
    }
    const Expected<std::u16string> name = header.ReadUtf16String();
    if (!name) {
        return name.Error();
    }
    return std::optional<std::uint16_t>();
}

} // namespace

Expected<std::vector<std::byte>> ResVersionRecord(std::span<const std::byte> resFile) {
    BinaryReader entries(resFile);
    while (!entries.AtEnd()) {
        // The sizes are read on a copy because the header split below must start at the entry's
        // first byte: HeaderSize counts the two size fields themselves.
        BinaryReader sizes = entries;
        const Expected<std::uint32_t> dataSize = sizes.Read<std::uint32_t>();
        const Expected<std::uint32_t> headerSize = sizes.Read<std::uint32_t>();
        if (!dataSize || !headerSize) {
            return ReadError::TooShort;
        }
        // Besides rejecting impossible headers, this makes each entry at least 32 bytes long, so
        // the reader always moves forward and the loop ends.
        if (*headerSize < kMinHeaderSize) {
            return ReadError::BadHeader;
        }
        Expected<BinaryReader> header = entries.Split(*headerSize);
        if (!header) {
            return header.Error();
        }
        Expected<std::span<const std::byte>> data = entries.ReadBytes(*dataSize);
        if (!data) {
            return data.Error();
        }
        // Entries start on 4-byte boundaries. The padding follows the data, not the header.
        entries.SkipPadding(4);

        if (const Status skipped = header->Skip(8); !skipped) { // DataSize, HeaderSize
            return skipped.Error();
        }
        const Expected<std::optional<std::uint16_t>> type = ReadOrdinal(*header);
        if (!type) {
            return type.Error();
        }
        // A string type reads as an empty optional, which never equals 16.
        if (*type == kVersionResourceType) {
            // The search stops at the first RT_VERSION entry even when its data is empty or too
            // large. Later entries are not tried.
            if (data->empty()) {
                return ReadError::NotFound;
            }
            if (data->size() > kMaxRecordSize) {
                return ReadError::TooLarge;
            }
            return std::vector<std::byte>(data->begin(), data->end());
        }
    }
    return ReadError::NotFound;
}

} // namespace quillmere::platform
