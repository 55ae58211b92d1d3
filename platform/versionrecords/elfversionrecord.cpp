/*
 * Finds an ELF file's version record. The identification bytes choose a 32- or 64-bit layout and a
 * byte order; ClassVersionRecord then reads the file header, the whole section header table and
 * the section name string table, and scans the table for the first section named ".winver". Elf32
 * and Elf64 carry only field offsets and the address width, so ParseSection, SectionTable and
 * ClassVersionRecord are written once as templates over them. SectionTable keeps the table's bytes
 * in memory and parses an entry on each call to At. Every error met on the way is returned as it
 * came.
 */
#include "elfversionrecord.h"

#include "binaryreader.h"
#include "versionrecord.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmere::platform {
namespace {

// As in the PE reader: the header and each section header are read whole
// and their fields taken at offsets checked when compiling; counts, offsets
// and lengths are checked before they are used.

constexpr std::size_t kIdentSize = 16;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kDataLittle = 1;
constexpr std::uint8_t kDataBig = 2;
// Only e_shstrndx is compared with this value; a zero e_shnum is the other sign that the real
// values sit in section 0.
constexpr std::uint16_t kExtendedIndex = 0xFFFF; // SHN_XINDEX
constexpr std::uint32_t kNoBits = 8;             // SHT_NOBITS: no bytes in the file
// Section tables and name tables beyond this are not from a real file.
constexpr std::uint64_t kMaxTableSize = 16 * 1024 * 1024;
// Matched by NameIs, which also needs a NUL right after the last character, so ".winverx" is not
// this section.
constexpr std::string_view kSectionName = ".winver";

// The offsets of the fields this reader takes, in the file header and in a
// section header of each class; sh_name and sh_type open every section header.
struct Elf32 {
    using Word = std::uint32_t; // addresses, offsets and sizes
    static constexpr std::size_t kHeaderSize = 52;
    static constexpr std::size_t kSectionTableOffsetField = 0x20; // e_shoff
    static constexpr std::size_t kEntrySizeField = 0x2E;          // e_shentsize
    static constexpr std::size_t kSectionCountField = 0x30;       // e_shnum
    static constexpr std::size_t kNamesIndexField = 0x32;         // e_shstrndx
    // Only this prefix of an entry is parsed; wider entries are allowed, since SectionTable steps
    // through the table by the header's e_shentsize.
    static constexpr std::size_t kSectionHeaderSize = 40;         // the least e_shentsize taken
    static constexpr std::size_t kOffsetField = 0x10;             // sh_offset
    static constexpr std::size_t kSizeField = 0x14;               // sh_size
    static constexpr std::size_t kLinkField = 0x18;               // sh_link
};

// Same fields as Elf32, but addresses, offsets and sizes are 8 bytes wide, so every offset after
// sh_type moves.
struct Elf64 {
    using Word = std::uint64_t;
    static constexpr std::size_t kHeaderSize = 64;
    static constexpr std::size_t kSectionTableOffsetField = 0x28;
    static constexpr std::size_t kEntrySizeField = 0x3A;
    static constexpr std::size_t kSectionCountField = 0x3C;
    static constexpr std::size_t kNamesIndexField = 0x3E;
    static constexpr std::size_t kSectionHeaderSize = 64;
    static constexpr std::size_t kOffsetField = 0x18;
    static constexpr std::size_t kSizeField = 0x20;
    static constexpr std::size_t kLinkField = 0x28;
};

// Both classes are widened into this one shape, so the code after ParseSection never depends on
// the class.
struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// The section header at the reader's position.
template <class Class> Expected<SectionHeader> ParseSection(BinaryReader entry) {
    // Only the first kSectionHeaderSize bytes are read; the reader's error is passed on when fewer
    // remain.
    const Expected<FixedBytes<Class::kSectionHeaderSize>> fields =
        entry.ReadFixed<Class::kSectionHeaderSize>();
    if (!fields) {
        return fields.Error();
    }
    using Word = typename Class::Word;
    const Endian endian = entry.ByteOrder();
    SectionHeader section;
    // sh_name and sh_type are 32-bit at offsets 0 and 4 in both classes, so they need no per-class
    // offset.
    section.name = FieldAt<std::uint32_t, 0>(*fields, endian);
    section.type = FieldAt<std::uint32_t, 4>(*fields, endian);
    // Word is 4 bytes for Elf32 and 8 for Elf64; either way the value is widened to 64 bits.
    section.offset = FieldAt<Word, Class::kOffsetField>(*fields, endian);
    section.size = FieldAt<Word, Class::kSizeField>(*fields, endian);
    section.link = FieldAt<std::uint32_t, Class::kLinkField>(*fields, endian);
    return section;
}

// Holds the raw section header table and parses entries on demand, so the file is not read again
// while the table is scanned.
template <class Class> class SectionTable {
public:
    SectionTable(std::vector<std::byte> bytes, std::uint64_t entrySize, std::uint64_t count,
                 Endian endian)
        : bytes_(std::move(bytes)), entrySize_(entrySize), count_(count), endian_(endian) {}

    [[nodiscard]] std::uint64_t Count() const { return count_; }
    [[nodiscard]] Expected<SectionHeader> At(std::uint64_t index) const {
        // The entry starts at index * entrySize: with Elf64 and entrySize 64, index 3 starts at
        // byte 192. Whether that offset lies inside bytes_ is left to BinaryReader::At, whose
        // error is returned.
        const std::optional<std::uint64_t> offset = CheckedMul(index, entrySize_);
        if (!offset) {
            return ReadError::SizeOverflow;
        }
        const Expected<BinaryReader> entry = BinaryReader::At(bytes_, *offset, endian_);
        if (!entry) {
            return entry.Error();
        }
        return ParseSection<Class>(*entry);
    }

private:
    std::vector<std::byte> bytes_;
    std::uint64_t entrySize_;
    std::uint64_t count_;
    Endian endian_;
};

// A name table offset taken from a section header, compared with the wanted name without building
// a string.
bool NameIs(std::span<const std::byte> names, std::uint32_t offset, std::string_view wanted) {
    // The table must hold the wanted characters plus a NUL from offset. With a 10-byte table and
    // ".winver" (7 characters), offset 2 leaves 8 bytes and passes, with the NUL at index 9;
    // offset 3 leaves 7 and fails.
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

// The record of an image of the given class, whose identification has been read.
template <class Class>
Expected<std::vector<std::byte>> ClassVersionRecord(const ByteSource& source, Endian endian) {
    // The header is read whole at its class's size, so a file shorter than the header fails here
    // with the source's error.
    const Expected<std::vector<std::byte>> headerBytes = source.Read(0, Class::kHeaderSize);
    if (!headerBytes) {
        return headerBytes.Error();
    }
    const Expected<FixedBytes<Class::kHeaderSize>> header =
        BinaryReader(*headerBytes).ReadFixed<Class::kHeaderSize>();
    if (!header) {
        return header.Error();
    }
    const std::uint64_t tableOffset =
        FieldAt<typename Class::Word, Class::kSectionTableOffsetField>(*header, endian);
    // e_shentsize, e_shnum and e_shstrndx are 16-bit fields in both classes; count and namesIndex
    // are widened so that the extended values from section 0 fit.
    const auto entrySize = FieldAt<std::uint16_t, Class::kEntrySizeField>(*header, endian);
    std::uint64_t count = FieldAt<std::uint16_t, Class::kSectionCountField>(*header, endian);
    std::uint64_t namesIndex = FieldAt<std::uint16_t, Class::kNamesIndexField>(*header, endian);

    // A zero offset means the file has no section header table, so there is nothing to search.
    if (tableOffset == 0) {
        return ReadError::NotFound; // no section table
    }
    // An entry narrower than the fields ParseSection takes would make it read past the entry.
    if (entrySize < Class::kSectionHeaderSize) {
        return ReadError::BadHeader;
    }
    // ELF extended numbering: a zero e_shnum puts the real count in section 0's sh_size, and
    // SHN_XINDEX in e_shstrndx puts the real index in its sh_link.
    if (count == 0 || namesIndex == kExtendedIndex) {
        // More sections than the header's fields hold: the real values are in section 0.
        const Expected<std::vector<std::byte>> entry = source.Read(tableOffset, entrySize);
        if (!entry) {
            return entry.Error();
        }
        const Expected<SectionHeader> first = ParseSection<Class>(BinaryReader(*entry, endian));
        if (!first) {
            return first.Error();
        }
        // If section 0's sh_size is also zero, count stays 0 and the namesIndex check below fails
        // with Malformed.
        if (count == 0) {
            count = first->size;
        }
        if (namesIndex == kExtendedIndex) {
            namesIndex = first->link;
        }
    }
    // For example 30 entries of 64 bytes make a 1920-byte table. The product can overflow only
    // when count came from section 0's 64-bit sh_size.
    const std::optional<std::uint64_t> tableSize = CheckedMul(count, entrySize);
    if (!tableSize) {
        return ReadError::SizeOverflow;
    }
    if (*tableSize > kMaxTableSize) {
        return ReadError::TooLarge;
    }
    // Checked after any extended lookup, so it covers the value actually used.
    if (namesIndex >= count) {
        return ReadError::Malformed;
    }
    Expected<std::vector<std::byte>> tableBytes = source.Read(tableOffset, *tableSize);
    if (!tableBytes) {
        return tableBytes.Error();
    }
    // The table bytes are moved in; from here on entries are parsed from memory.
    const SectionTable<Class> sections(std::move(*tableBytes), entrySize, count, endian);

    const Expected<SectionHeader> namesSection = sections.At(namesIndex);
    if (!namesSection) {
        return namesSection.Error();
    }
    // A SHT_NOBITS section has no bytes in the file, so its offset and size describe no name
    // table.
    if (namesSection->type == kNoBits) {
        return ReadError::Malformed;
    }
    // The name table's size comes from the file, so it is bounded before that many bytes are read.
    if (namesSection->size > kMaxTableSize) {
        return ReadError::TooLarge;
    }
    const Expected<std::vector<std::byte>> names =
        source.Read(namesSection->offset, namesSection->size);
    if (!names) {
        return names.Error();
    }
    // Linear scan in table order: the first section whose name matches wins, and an entry that
    // cannot be parsed ends the search with its error.
    for (std::uint64_t i = 0; i < sections.Count(); ++i) {
        const Expected<SectionHeader> section = sections.At(i);
        if (!section) {
            return section.Error();
        }
        if (!NameIs(*names, section->name, kSectionName)) {
            continue;
        }
        if (section->type == kNoBits) {
            return ReadError::Malformed;
        }
        // The section's file offset and size are handed to ReadRecordAt, which reads the record
        // there.
        return ReadRecordAt(source, section->offset, section->size);
    }
    return ReadError::NotFound;
}

} // namespace

// Bytes 4 and 5 of the identification are EI_CLASS and EI_DATA. Either one holding a value other
// than its two known values gives BadHeader; the chosen class then fixes every offset used after
// this.
Expected<std::vector<std::byte>> ElfVersionRecord(const ByteSource& source) {
    const Expected<std::vector<std::byte>> identBytes = source.Read(0, kIdentSize);
    if (!identBytes) {
        return identBytes.Error();
    }
    const Expected<FixedBytes<kIdentSize>> ident =
        BinaryReader(*identBytes).ReadFixed<kIdentSize>();
    if (!ident) {
        return ident.Error();
    }
    // Single-byte fields, so no byte order is given.
    const auto elfClass = FieldAt<std::uint8_t, 4>(*ident);
    const auto elfData = FieldAt<std::uint8_t, 5>(*ident);
    if ((elfClass != kClass32 && elfClass != kClass64) ||
        (elfData != kDataLittle && elfData != kDataBig)) {
        return ReadError::BadHeader;
    }
    // This byte order is passed down to every multi-byte field read from the header and the
    // section table.
    const Endian endian = elfData == kDataLittle ? Endian::Little : Endian::Big;
    return elfClass == kClass64 ? ClassVersionRecord<Elf64>(source, endian)
                                : ClassVersionRecord<Elf32>(source, endian);
}

} // namespace quillmere::platform
