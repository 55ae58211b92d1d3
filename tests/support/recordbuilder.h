#pragma once

// Builds version records node by node, with overrides for the fields that
// damaged records get wrong.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::testing {

struct RecordNode {
    std::u16string key;
    bool text = false;
    std::vector<std::byte> value; // as stored
    std::vector<RecordNode> children;

    // Damage: a wLength or wValueLength other than the right one, a key
    // without its terminator, bytes after the children inside the node.
    std::optional<std::uint16_t> length;
    std::optional<std::uint16_t> valueLength;
    bool terminateKey = true;
    std::vector<std::byte> tail;
};

[[nodiscard]] std::vector<std::byte> BuildRecord(const RecordNode& root);

[[nodiscard]] std::vector<std::byte> Utf16Le(std::u16string_view text, bool terminate = true);
[[nodiscard]] RecordNode TextEntry(std::u16string key, std::u16string_view text);
[[nodiscard]] RecordNode Block(std::u16string key, std::vector<RecordNode> children);
// A fixed file information part with the given dwFileFlags.
[[nodiscard]] std::vector<std::byte> FixedInfo(std::uint32_t fileFlags);
// VarFileInfo\Translation with the given (language, code page) pairs.
[[nodiscard]] RecordNode Translations(std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs);

// A small well-formed record: fixed part with fileFlags, table "040904B0"
// with FileVersion "1.0", translation 0x0409/0x04B0.
[[nodiscard]] RecordNode SmallRecord(std::uint32_t fileFlags = 0);

void PutU16(std::vector<std::byte>& bytes, std::size_t offset, std::uint16_t value);
void PutU32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value);
void PutU64(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value);
void PutU16Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint16_t value);
void PutU32Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value);
void PutU64Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value);

} // namespace quillmere::testing
