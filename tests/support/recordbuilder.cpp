#include "recordbuilder.h"

#include <utility>

namespace quillmere::testing {
namespace {

void Pad(std::vector<std::byte>& bytes, std::size_t start) {
    while ((bytes.size() - start) % 4 != 0) {
        bytes.push_back(std::byte{0});
    }
}

void PutLe(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value,
           std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.at(offset + i) = static_cast<std::byte>(value >> (8 * i));
    }
}

void PutBe(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value,
           std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.at(offset + size - 1 - i) = static_cast<std::byte>(value >> (8 * i));
    }
}

// Appends the node at an offset that is a multiple of 4 from the record's start.
void Append(std::vector<std::byte>& out, const RecordNode& node) {
    const std::size_t start = out.size();
    out.resize(start + 6);
    const std::vector<std::byte> key = Utf16Le(node.key, node.terminateKey);
    out.insert(out.end(), key.begin(), key.end());
    Pad(out, start);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const RecordNode& child : node.children) {
        Pad(out, start);
        Append(out, child);
    }
    out.insert(out.end(), node.tail.begin(), node.tail.end());

    const std::size_t valueLength = node.text ? node.value.size() / 2 : node.value.size();
    PutU16(out, start, node.length.value_or(static_cast<std::uint16_t>(out.size() - start)));
    PutU16(out, start + 2, node.valueLength.value_or(static_cast<std::uint16_t>(valueLength)));
    PutU16(out, start + 4, node.text ? 1 : 0);
}

} // namespace

std::vector<std::byte> BuildRecord(const RecordNode& root) {
    std::vector<std::byte> out;
    Append(out, root);
    return out;
}

std::vector<std::byte> Utf16Le(std::u16string_view text, bool terminate) {
    std::vector<std::byte> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    if (terminate) {
        bytes.insert(bytes.end(), 2, std::byte{0});
    }
    return bytes;
}

RecordNode TextEntry(std::u16string key, std::u16string_view text) {
    RecordNode node;
    node.key = std::move(key);
    node.text = true;
    node.value = Utf16Le(text);
    return node;
}

RecordNode Block(std::u16string key, std::vector<RecordNode> children) {
    RecordNode node;
    node.key = std::move(key);
    node.text = true;
    node.children = std::move(children);
    return node;
}

std::vector<std::byte> FixedInfo(std::uint32_t fileFlags) {
    std::vector<std::byte> fixed(52);
    PutU32(fixed, 0, 0xFEEF04BD); // dwSignature
    PutU32(fixed, 4, 0x00010000); // dwStrucVersion
    PutU32(fixed, 24, 0x3F);      // dwFileFlagsMask
    PutU32(fixed, 28, fileFlags);
    return fixed;
}

RecordNode Translations(std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs) {
    RecordNode translation;
    translation.key = u"Translation";
    for (const auto& [language, codePage] : pairs) {
        const std::size_t at = translation.value.size();
        translation.value.resize(at + 4);
        PutU16(translation.value, at, language);
        PutU16(translation.value, at + 2, codePage);
    }
    return Block(u"VarFileInfo", {translation});
}

RecordNode SmallRecord(std::uint32_t fileFlags) {
    RecordNode root;
    root.key = u"VS_VERSION_INFO";
    root.value = FixedInfo(fileFlags);
    root.children = {
        Block(u"StringFileInfo", {Block(u"040904B0", {TextEntry(u"FileVersion", u"1.0")})}),
        Translations({{0x0409, 0x04B0}}),
    };
    return root;
}

void PutU16(std::vector<std::byte>& bytes, std::size_t offset, std::uint16_t value) {
    PutLe(bytes, offset, value, 2);
}
void PutU32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
    PutLe(bytes, offset, value, 4);
}
void PutU64(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value) {
    PutLe(bytes, offset, value, 8);
}
void PutU16Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint16_t value) {
    PutBe(bytes, offset, value, 2);
}
void PutU32Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
    PutBe(bytes, offset, value, 4);
}
void PutU64Be(std::vector<std::byte>& bytes, std::size_t offset, std::uint64_t value) {
    PutBe(bytes, offset, value, 8);
}

} // namespace quillmere::testing
