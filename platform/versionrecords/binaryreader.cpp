/*
 * Holds BinaryReader's bounds-checked reads: ReadArray, Split and Skip all go through ReadBytes.
 * ReadBytes checks the length against the bytes left and only then moves offset_. CheckedAdd and
 * CheckedMul keep 64-bit sizes taken from the data from wrapping before they reach a read.
 */
#include "binaryreader.h"

#include <limits>

namespace quillmere::platform {

std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b) {
    // Compares against max - b instead of adding, so the check itself cannot wrap.
    if (a > std::numeric_limits<std::uint64_t>::max() - b) {
        return std::nullopt;
    }
    return a + b;
}

std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b) {
    // A zero b is kept out of the division; zero times anything is zero and always fits.
    if (b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b) {
        return std::nullopt;
    }
    return a * b;
}

Expected<BinaryReader> BinaryReader::At(std::span<const std::byte> data, std::uint64_t offset,
                                        Endian endian) {
    if (offset > data.size()) {
        return ReadError::OffsetPastEnd;
    }
    BinaryReader reader(data, endian);
    reader.offset_ = static_cast<std::size_t>(offset);
    return reader;
}

Expected<std::span<const std::byte>> BinaryReader::ReadBytes(std::uint64_t length) {
    // Comparing the 64-bit length first keeps the cast to size_t below lossless.
    if (length > BytesRemaining()) {
        return ReadError::TooShort;
    }
    const auto size = static_cast<std::size_t>(length);
    const std::span<const std::byte> bytes = data_.subspan(offset_, size);
    offset_ += size;
    return bytes;
}

Expected<std::span<const std::byte>> BinaryReader::ReadArray(std::uint64_t count,
                                                             std::uint64_t elementSize) {
    const std::optional<std::uint64_t> length = CheckedMul(count, elementSize);
    if (!length) {
        return ReadError::SizeOverflow;
    }
    return ReadBytes(*length);
}

Expected<std::u16string> BinaryReader::ReadUtf16String() {
    // Reads on a copy and commits it only when the terminator is found, so a string that runs off
    // the end leaves this reader where it was.
    BinaryReader probe = *this;
    std::u16string text;
    for (;;) {
        const Expected<std::uint16_t> unit = probe.Read<std::uint16_t>();
        if (!unit) {
            return unit.Error();
        }
        if (*unit == 0) {
            break;
        }
        text.push_back(static_cast<char16_t>(*unit));
    }
    *this = probe;
    return text;
}

Expected<BinaryReader> BinaryReader::Split(std::uint64_t length) {
    const Expected<std::span<const std::byte>> bytes = ReadBytes(length);
    if (!bytes) {
        return bytes.Error();
    }
    // The new reader starts at offset 0 of its slice, so its SkipPadding counts from the slice's
    // start.
    return BinaryReader(*bytes, endian_);
}

Status BinaryReader::Skip(std::uint64_t length) {
    const Expected<std::span<const std::byte>> bytes = ReadBytes(length);
    if (!bytes) {
        return bytes.Error();
    }
    return std::monostate{};
}

void BinaryReader::SkipPadding(std::size_t alignment) {
    // Offset 6 with alignment 4 gives (4 - 2) % 4 = 2, while offset 8 gives 0. Padding longer than
    // the bytes left is cut to them.
    const std::size_t padding = (alignment - offset_ % alignment) % alignment;
    offset_ += padding < BytesRemaining() ? padding : BytesRemaining();
}

} // namespace quillmere::platform
