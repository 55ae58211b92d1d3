#pragma once

// Why a binary read or a lookup in a file's data gave no result. Readers
// return these as values; nothing here throws.

#include <cstdint>
#include <string_view>

namespace quillmere::platform {

enum class ReadError : std::uint8_t {
    OffsetPastEnd, // an offset taken from the data lies beyond its end
    TooShort,      // the data ends inside a structure or value
    SizeOverflow,  // a count times a size, or an offset plus a length, overflows
    BadHeader,     // a wrong signature, or a length field below its structure's minimum
    Malformed,     // well-formed fields that contradict each other
    TooLarge,      // a structure over the size this program accepts
    NotFound,      // readable, but without the record or value asked for
    Unreadable,    // the file cannot be opened or read
};

[[nodiscard]] std::string_view ToString(ReadError error);

} // namespace quillmere::platform
