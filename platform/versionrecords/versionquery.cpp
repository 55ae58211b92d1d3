/*
 * Looks up a value in a version record by walking its node tree one path key at a time. ReadNode
 * cuts a node out of its siblings by wLength, splits off the key and the value, and leaves a
 * reader over the children. FindChild scans those children in order. QueryVersionValue starts at
 * the root node and descends once per non-empty path key. TextUpToZero then turns a text value's
 * bytes into a string.
 */
#include "versionquery.h"

#include "binaryreader.h"

#include <algorithm>

namespace quillmere::platform {
namespace {

constexpr std::size_t kNodeHeaderSize = 6; // wLength, wValueLength, wType
constexpr std::uint16_t kTextType = 1;
constexpr std::size_t kAlignment = 4;

// The children reader covers what follows the value's padding, up to the node's wLength, and
// nothing beyond it.
struct Node {
    std::u16string key;
    VersionValue value;
    BinaryReader children;
};

// Reads the node at the reader's position, which must be 32-bit aligned
// within the record, and moves past it and its padding.
Expected<Node> ReadNode(BinaryReader& siblings) {
    // The length is peeked rather than consumed because wLength counts the node from its first
    // byte, header included, and Split must start there.
    BinaryReader peek = siblings;
    const Expected<std::uint16_t> length = peek.Read<std::uint16_t>();
    if (!length) {
        return length.Error();
    }
    if (*length < kNodeHeaderSize) {
        return ReadError::BadHeader; // also stops a zero-length node from repeating forever
    }
    Expected<BinaryReader> body = siblings.Split(*length);
    if (!body) {
        return body.Error();
    }
    // The next sibling starts on a 32-bit boundary.
    siblings.SkipPadding(kAlignment);

    const Expected<FixedBytes<kNodeHeaderSize>> header = body->ReadFixed<kNodeHeaderSize>();
    if (!header) {
        return header.Error();
    }
    // Offsets within the 6-byte header: wLength is at 0, wValueLength at 2, wType at 4.
    const auto valueLength = FieldAt<std::uint16_t, 2>(*header);
    const auto type = FieldAt<std::uint16_t, 4>(*header);
    Expected<std::u16string> key = body->ReadUtf16String();
    if (!key) {
        return key.Error();
    }
    body->SkipPadding(kAlignment);

    VersionValue value;
    value.text = type == kTextType;
    std::uint64_t valueBytes = valueLength;
    if (value.text) {
        // With wValueLength 20 but only 12 bytes left, held is 6, so the length becomes 6
        // characters and 12 bytes are taken.
        const std::size_t held = body->BytesRemaining() / 2;
        value.length = static_cast<std::uint32_t>(std::min<std::size_t>(valueLength, held));
        valueBytes = std::uint64_t{value.length} * 2;
    } else {
        // Binary lengths are not clamped: a value longer than the node makes ReadBytes fail, and
        // so the whole lookup fails.
        value.length = valueLength;
    }
    const Expected<std::span<const std::byte>> bytes = body->ReadBytes(valueBytes);
    if (!bytes) {
        return bytes.Error();
    }
    value.data = *bytes;
    // After this padding the body reader sits at the first child.
    body->SkipPadding(kAlignment);
    return Node{std::move(*key), value, *body};
}

char16_t FoldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool KeysMatch(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return FoldAscii(x) == FoldAscii(y);
           });
}

// The reader is taken by value, so the parent's children reader stays unmoved. With duplicate
// keys, the first match wins.
Expected<Node> FindChild(BinaryReader children, std::u16string_view key) {
    while (!children.AtEnd()) {
        Expected<Node> child = ReadNode(children);
        if (!child) {
            return child.Error();
        }
        if (KeysMatch(child->key, key)) {
            return child;
        }
    }
    return ReadError::NotFound;
}

} // namespace

Expected<VersionValue> QueryVersionValue(std::span<const std::byte> record,
                                         std::u16string_view path) {
    // The root's own key is never compared with the path. Only the keys below it are.
    BinaryReader top(record);
    Expected<Node> node = ReadNode(top);
    if (!node) {
        return node.Error();
    }
    std::size_t start = 0;
    // For "\VarFileInfo\Translation" (24 units): the key at 0 is empty and skipped; the key from 1
    // to 12 is "VarFileInfo"; from 13, find gives npos, which is clamped to 24, giving
    // "Translation"; start becomes 25 and the loop ends. For "\" only empty keys occur, so the
    // root's value is returned.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        const std::u16string_view key = path.substr(start, end - start);
        // end is never past path.size(), so end + 1 cannot wrap.
        start = end + 1;
        if (key.empty()) {
            continue; // leading, doubled and trailing separators
        }
        node = FindChild(node->children, key);
        if (!node) {
            return node.Error();
        }
    }
    return node->value;
}

std::u16string TextUpToZero(std::span<const std::byte> data, std::size_t maxUnits) {
    std::u16string text;
    const std::size_t units = std::min(maxUnits, data.size() / 2);
    for (std::size_t i = 0; i < units; ++i) {
        // Units are little-endian: the low byte comes first.
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(data[2 * i]) |
                                                std::to_integer<unsigned>(data[2 * i + 1]) << 8);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

} // namespace quillmere::platform
