#pragma once

// A cursor over a byte span. Every read goes through one bounds check and
// either yields the value and advances, or yields an error and stays put.
// Reading at the end gives TooShort; a reader placed beyond the end by an
// offset taken from the data gives OffsetPastEnd.
//
// A structure of fixed size is best read whole with ReadFixed and its fields
// taken with FieldAt: the one read is checked, and a field that lies outside
// the structure does not compile.

#include "expected.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillmere::platform {

enum class Endian : std::uint8_t { Little, Big };

// A structure of Size bytes, read whole.
template <std::size_t Size> using FixedBytes = std::span<const std::byte, Size>;

// The unsigned integer held by bytes, in the given byte order.
template <std::unsigned_integral T>
[[nodiscard]] T Decode(std::span<const std::byte, sizeof(T)> bytes, Endian endian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t index = endian == Endian::Little ? sizeof(T) - 1 - i : i;
        value = (value << 8) | std::to_integer<std::uint64_t>(bytes[index]);
    }
    return static_cast<T>(value);
}

// The field of type T at Offset within a structure read whole.
template <std::unsigned_integral T, std::size_t Offset, std::size_t Size>
[[nodiscard]] T FieldAt(FixedBytes<Size> structure, Endian endian = Endian::Little) {
    static_assert(Size != std::dynamic_extent, "the structure's size must be fixed");
    return Decode<T>(structure.template subspan<Offset, sizeof(T)>(), endian);
}

// a + b and a * b, or nothing when the result does not fit in 64 bits.
[[nodiscard]] std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b);
[[nodiscard]] std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b);

class BinaryReader {
public:
    explicit BinaryReader(std::span<const std::byte> data, Endian endian = Endian::Little)
        : data_(data), endian_(endian) {}

    // A fresh reader over data[offset, end): OffsetPastEnd when offset > data.size().
    // An offset equal to the size gives an empty reader.
    static Expected<BinaryReader> At(std::span<const std::byte> data, std::uint64_t offset,
                                     Endian endian = Endian::Little);

    [[nodiscard]] std::size_t Offset() const { return offset_; }
    [[nodiscard]] std::size_t BytesRemaining() const { return data_.size() - offset_; }
    [[nodiscard]] bool AtEnd() const { return offset_ == data_.size(); }
    [[nodiscard]] Endian ByteOrder() const { return endian_; }

    template <std::unsigned_integral T> Expected<T> Read() {
        const Expected<FixedBytes<sizeof(T)>> bytes = ReadFixed<sizeof(T)>();
        if (!bytes) {
            return bytes.Error();
        }
        return Decode<T>(*bytes, endian_);
    }

    // The next Size bytes, as a span of that fixed extent.
    template <std::size_t Size> Expected<FixedBytes<Size>> ReadFixed() {
        const Expected<std::span<const std::byte>> bytes = ReadBytes(Size);
        if (!bytes) {
            return bytes.Error();
        }
        return bytes->template first<Size>();
    }

    Expected<std::span<const std::byte>> ReadBytes(std::uint64_t length);
    // count elements of elementSize bytes each; SizeOverflow when the product overflows.
    Expected<std::span<const std::byte>> ReadArray(std::uint64_t count, std::uint64_t elementSize);
    // A zero-terminated string of 16-bit units; the terminator is consumed, not returned.
    Expected<std::u16string> ReadUtf16String();
    // The next length bytes as a reader of their own; this reader moves past them.
    Expected<BinaryReader> Split(std::uint64_t length);
    Status Skip(std::uint64_t length);
    // Moves to the next multiple of alignment counted from this reader's start,
    // or to the end when the data ends first (trailing padding may be missing).
    // Precondition: alignment is a power of two.
    void SkipPadding(std::size_t alignment);

private:
    std::span<const std::byte> data_;
    std::size_t offset_ = 0;
    Endian endian_;
};

} // namespace quillmere::platform
