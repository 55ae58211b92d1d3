#pragma once

// Lookups in a version record: a tree of nodes, each
//   wLength (u16, the node's bytes including its children), wValueLength (u16),
//   wType (u16: 1 for text, 0 for binary), szKey (zero-terminated UTF-16LE),
//   padding to 32 bits, Value, padding to 32 bits, Children.
// A path names a node by the keys below the root: "\" is the root's value
// (the fixed file information), "\VarFileInfo\Translation" the translation
// list, "\StringFileInfo\<table>\<key>" a string entry. Keys match without
// regard to the case of ASCII letters; other characters must match exactly.

#include "expected.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::platform {

struct VersionValue {
    std::span<const std::byte> data; // the value's bytes, inside the record
    // Bytes for binary values; characters, including the terminating zero,
    // for text values.
    std::uint32_t length = 0;
    bool text = false;
};

// The value at path in record; NotFound when no node has that path, and the
// reader's errors when the record is damaged on the way. Nodes are read only
// inside their parent's length, and each sibling lies strictly after the last,
// so every walk ends.
//
// The length of a text value is wValueLength, which writers such as windres
// count in characters; where the node is too short for that many characters
// (writers that count bytes, or damage), it is the characters the node holds.
Expected<VersionValue> QueryVersionValue(std::span<const std::byte> record,
                                         std::u16string_view path);

// The UTF-16LE units of data up to the first zero unit, at most maxUnits.
[[nodiscard]] std::u16string TextUpToZero(std::span<const std::byte> data, std::size_t maxUnits);

} // namespace quillmere::platform
