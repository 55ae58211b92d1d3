#include "elfversionrecord.h"

#include "binaryreader.h"
#include "versionrecord.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmere::platform {
namespace {

// As in the PE reader: fixed fields are read from buffers fetched at their
// structure's full size; counts, offsets and lengths are checked.

constexpr std::uint64_t kIdentSize = 16;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kDataLittle = 1;
constexpr std::uint8_t kDataBig = 2;
constexpr std::uint16_t kExtendedIndex = 0xFFFF; // SHN_XINDEX
constexpr std::uint32_t kNoBits = 8;             // SHT_NOBITS: no bytes in the file
// Section tables and name tables beyond this are not from a real file.
constexpr std::uint64_t kMaxTableSize = 16 * 1024 * 1024;
constexpr std::string_view kSectionName = ".winver";

struct Layout {
    std::uint64_t headerSize;
    std::uint64_t sectionTableOffsetField; // e_shoff
    std::uint64_t entrySizeField;          // e_shentsize, then e_shnum, e_shstrndx
    std::uint64_t minEntrySize;
    bool wide; // 64-bit addresses and sizes
};

constexpr Layout kElf32{52, 0x20, 0x2E, 40, false};
constexpr Layout kElf64{64, 0x28, 0x3A, 64, true};

struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

Expected<std::uint64_t> ReadWord(BinaryReader& reader, bool wide) {
    if (wide) {
        return reader.Read<std::uint64_t>();
    }
    const Expected<std::uint32_t> word = reader.Read<std::uint32_t>();
    if (!word) {
        return word.Error();
    }
    return std::uint64_t{*word};
}

// Precondition: entry holds at least the layout's minimum entry size.
SectionHeader ParseSection(BinaryReader entry, const Layout& layout) {
    SectionHeader section;
    section.name = *entry.Read<std::uint32_t>();
    section.type = *entry.Read<std::uint32_t>();
    (void)ReadWord(entry, layout.wide); // sh_flags
    (void)ReadWord(entry, layout.wide); // sh_addr
    section.offset = *ReadWord(entry, layout.wide);
    section.size = *ReadWord(entry, layout.wide);
    section.link = *entry.Read<std::uint32_t>();
    return section;
}

class SectionTable {
public:
    SectionTable(std::vector<std::byte> bytes, std::uint64_t entrySize, std::uint64_t count,
                 Endian endian, const Layout& layout)
        : bytes_(std::move(bytes)), entrySize_(entrySize), count_(count), endian_(endian),
          layout_(layout) {}

    [[nodiscard]] std::uint64_t Count() const { return count_; }
    // Precondition: index < Count().
    [[nodiscard]] SectionHeader At(std::uint64_t index) const {
        return ParseSection(*BinaryReader::At(bytes_, index * entrySize_, endian_), layout_);
    }

private:
    std::vector<std::byte> bytes_;
    std::uint64_t entrySize_;
    std::uint64_t count_;
    Endian endian_;
    Layout layout_;
};

Expected<SectionHeader> FirstSection(const ByteSource& source, std::uint64_t tableOffset,
                                     std::uint64_t entrySize, Endian endian, const Layout& layout) {
    const Expected<std::vector<std::byte>> entry = source.Read(tableOffset, entrySize);
    if (!entry) {
        return entry.Error();
    }
    return ParseSection(BinaryReader(*entry, endian), layout);
}

bool NameIs(std::span<const std::byte> names, std::uint32_t offset, std::string_view wanted) {
    if (offset > names.size() || names.size() - offset <= wanted.size()) {
        return false; // the name with its terminator must lie inside the table
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (std::to_integer<char>(names[offset + i]) != wanted[i]) {
            return false;
        }
    }
    return names[offset + wanted.size()] == std::byte{0};
}

} // namespace

Expected<std::vector<std::byte>> ElfVersionRecord(const ByteSource& source) {
    const Expected<std::vector<std::byte>> ident = source.Read(0, kIdentSize);
    if (!ident) {
        return ident.Error();
    }
    const auto elfClass = std::to_integer<std::uint8_t>((*ident)[4]);
    const auto elfData = std::to_integer<std::uint8_t>((*ident)[5]);
    if ((elfClass != kClass32 && elfClass != kClass64) ||
        (elfData != kDataLittle && elfData != kDataBig)) {
        return ReadError::BadHeader;
    }
    const Layout& layout = elfClass == kClass64 ? kElf64 : kElf32;
    const Endian endian = elfData == kDataLittle ? Endian::Little : Endian::Big;

    const Expected<std::vector<std::byte>> headerBytes = source.Read(0, layout.headerSize);
    if (!headerBytes) {
        return headerBytes.Error();
    }
    BinaryReader header = *BinaryReader::At(*headerBytes, layout.sectionTableOffsetField, endian);
    const std::uint64_t tableOffset = *ReadWord(header, layout.wide);
    header = *BinaryReader::At(*headerBytes, layout.entrySizeField, endian);
    const std::uint16_t entrySize = *header.Read<std::uint16_t>();
    std::uint64_t count = *header.Read<std::uint16_t>();
    std::uint64_t namesIndex = *header.Read<std::uint16_t>();

    if (tableOffset == 0) {
        return ReadError::NotFound; // no section table
    }
    if (entrySize < layout.minEntrySize) {
        return ReadError::BadHeader;
    }
    if (count == 0 || namesIndex == kExtendedIndex) {
        // More sections than the header's fields hold: the real values are in section 0.
        const Expected<SectionHeader> first =
            FirstSection(source, tableOffset, entrySize, endian, layout);
        if (!first) {
            return first.Error();
        }
        if (count == 0) {
            count = first->size;
        }
        if (namesIndex == kExtendedIndex) {
            namesIndex = first->link;
        }
    }
    const std::optional<std::uint64_t> tableSize = CheckedMul(count, entrySize);
    if (!tableSize) {
        return ReadError::SizeOverflow;
    }
    if (*tableSize > kMaxTableSize) {
        return ReadError::TooLarge;
    }
    if (namesIndex >= count) {
        return ReadError::Malformed;
    }
    Expected<std::vector<std::byte>> tableBytes = source.Read(tableOffset, *tableSize);
    if (!tableBytes) {
        return tableBytes.Error();
    }
    const SectionTable sections(std::move(*tableBytes), entrySize, count, endian, layout);

    const SectionHeader namesSection = sections.At(namesIndex);
    if (namesSection.type == kNoBits) {
        return ReadError::Malformed;
    }
    if (namesSection.size > kMaxTableSize) {
        return ReadError::TooLarge;
    }
    const Expected<std::vector<std::byte>> names =
        source.Read(namesSection.offset, namesSection.size);
    if (!names) {
        return names.Error();
    }
    for (std::uint64_t i = 0; i < sections.Count(); ++i) {
        const SectionHeader section = sections.At(i);
        if (!NameIs(*names, section.name, kSectionName)) {
            continue;
        }
        if (section.type == kNoBits) {
            return ReadError::Malformed;
        }
        return ReadRecordAt(source, section.offset, section.size);
    }
    return ReadError::NotFound;
}

} // namespace quillmere::platform
