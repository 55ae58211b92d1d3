/*
 * Renders a file's version record as text by asking a VersionInfoProvider for the record's size
 * and bytes, then querying three kinds of value: the fixed part as hex, the translation pairs, and
 * the twelve standard string keys under each pair's table. Each value is printed with the length
 * the provider reports beside it. Hex and Printable give every value a single spelling, so
 * listings from two providers can be compared line by line.
 */
#include "versionlisting.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quillmere::platform {
namespace {

// This order sets the order of lines under each table, and every key gets a line whether or not it
// is present.
constexpr std::array<std::u16string_view, 12> kStandardKeys = {
    u"Comments",     u"CompanyName",    u"FileDescription", u"FileVersion",
    u"InternalName", u"LegalCopyright", u"LegalTrademarks", u"OriginalFilename",
    u"PrivateBuild", u"ProductName",    u"ProductVersion",  u"SpecialBuild",
};

// Nine chars hold up to eight uppercase hex digits plus the terminator, enough for any uint32;
// Hex(0x409, 4) gives "0409".
std::string Hex(std::uint32_t value, int digits) {
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%0*X", digits, value);
    return text.data();
}

// Two digits per byte, so bytes 0x01 0xAB give "01AB".
std::string HexBytes(std::span<const std::byte> bytes) {
    std::string text;
    for (const std::byte byte : bytes) {
        text += Hex(std::to_integer<std::uint32_t>(byte), 2);
    }
    return text;
}

// UTF-8 of UTF-16 text; a lone surrogate is written as \uXXXX, a backslash
// as two, so that every text has one spelling.
std::string Printable(std::u16string_view text) {
    std::string out;
    // Picks a UTF-8 length of 1 to 4 bytes by code point range; U+00E9 gives 0xC3 0xA9.
    const auto put = [&](std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool lowNext = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (high && lowNext) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both
            // units are consumed.
            put(0x10000 + ((std::uint32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00U));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            out += "\\u" + Hex(unit, 4);
        } else if (unit == u'\\') {
            out += "\\\\";
        } else if (unit == u'\n') {
            out += "\\n";
        } else if (unit == u'\r') {
            out += "\\r";
        } else {
            put(unit);
        }
    }
    return out;
}

// Little-endian 16-bit read; the caller keeps at + 1 inside bytes.
std::uint32_t Word(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes[at]) | std::to_integer<std::uint32_t>(bytes[at + 1])
                                                           << 8;
}

} // namespace

std::string ListVersionInfo(const VersionInfoProvider& provider, std::string_view label,
                            const std::filesystem::path& file) {
    std::string out = "file " + std::string(label) + "\n";
    const std::uint32_t size = provider.RecordSize(file);
    // A size of zero is taken as the file having no record.
    if (size == 0) {
        return out + "no record\n";
    }
    std::vector<std::byte> record(std::size_t{size} + 1);
    if (!provider.ReadRecord(file, std::span(record).first(size))) {
        return out + "unreadable record\n";
    }
    const std::span<const std::byte> held = std::span(record).first(size);

    // The path "\\" asks for the fixed part.
    if (const std::optional<VersionValue> fixed = provider.QueryValue(held, u"\\")) {
        out += "fixed " + std::to_string(fixed->length) + " " + HexBytes(fixed->data) + "\n";
    } else {
        out += "fixed none\n";
    }

    const std::optional<VersionValue> translations =
        provider.QueryValue(held, u"\\VarFileInfo\\Translation");
    // Without a translation list no string table can be named, so the listing ends here.
    if (!translations) {
        return out + "translations none\n";
    }
    out += "translations " + std::to_string(translations->length);
    std::vector<std::string> tables;
    // Counts pairs from the smaller of the reported length and the returned data, so a length
    // larger than the data never reads past it; with a length of 6, one pair is read and 2 bytes
    // are ignored.
    const std::size_t pairs =
        std::min<std::size_t>(translations->length, translations->data.size()) / 4;
    for (std::size_t i = 0; i < pairs; ++i) {
        // Language then code page, four digits each: 0x0409 and 0x04B0 give "040904B0".
        tables.push_back(Hex(Word(translations->data, 4 * i), 4) +
                         Hex(Word(translations->data, 4 * i + 2), 4));
        out += " " + tables.back();
    }
    out += "\n";
    for (const std::string& table : tables) {
        for (const std::u16string_view key : kStandardKeys) {
            std::u16string path = u"\\StringFileInfo\\";
            // The table name is ASCII hex digits, so widening it char by char into UTF-16 is
            // exact.
            path.append(table.begin(), table.end());
            path += u'\\';
            path += key;
            out.append("  ").append(table).append(" ").append(Printable(key));
            if (const std::optional<VersionValue> value = provider.QueryValue(held, path)) {
                out.append(" ").append(std::to_string(value->length)).append(" \"");
                out.append(Printable(TextUpToZero(value->data, value->length))).append("\"\n");
            } else {
                out += " none\n";
            }
        }
    }
    return out;
}

} // namespace quillmere::platform
