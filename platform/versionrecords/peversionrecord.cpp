/*
 * Finds a PE file's version resource. ResourceDirectory follows e_lfanew to the PE signature and
 * file header, reads the optional header to find the resource data directory's RVA, reads every
 * section header and maps that RVA to a Region of the file. PeVersionRecord then walks the
 * resource tree three levels down, type, name and language, lets PickResourceLanguage choose among
 * the languages, and maps the chosen data entry's RVA through the same sections before handing the
 * bytes to ReadRecordAt. The section list filled by ResourceDirectory is the state both steps
 * share; resource directory reads stay inside the Region.
 */
#include "peversionrecord.h"

#include "binaryreader.h"
#include "resourcelanguage.h"
#include "versionrecord.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quillmere::platform {
namespace {

// Each structure of fixed size is read from the file whole and its fields
// are taken from that span at offsets checked when compiling; counts,
// offsets and lengths taken from the file are checked before they are used.

constexpr std::size_t kDosHeaderSize = 64;
// e_lfanew, a 32-bit file offset of the PE signature.
constexpr std::size_t kNewHeaderOffsetField = 0x3C; // e_lfanew
constexpr std::size_t kPeSignatureSize = 4;
constexpr std::size_t kFileHeaderSize = 20;
// The signature and the file header are read together as one 24-byte block.
constexpr std::size_t kPeHeaderSize = kPeSignatureSize + kFileHeaderSize;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// Offsets inside the optional header of NumberOfRvaAndSizes; the data directory entries follow it
// at once, each an RVA and a size of 4 bytes each.
constexpr std::uint64_t kPe32DirectoryCountOffset = 92;
constexpr std::uint64_t kPe32PlusDirectoryCountOffset = 108;
constexpr std::uint64_t kDataDirectorySize = 8;
// Index of the resource table among the data directory entries.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kResourceDirectoryHeaderSize = 16;
constexpr std::size_t kResourceEntrySize = 8;
constexpr std::size_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kVersionResourceType = 16; // RT_VERSION
constexpr std::uint32_t kVersionInfoName = 1;      // VS_VERSION_INFO
// In a directory entry's target this bit marks a subdirectory; the low 31 bits are an offset from
// the start of the resource region.
constexpr std::uint32_t kHighBit = 0x8000'0000U;

// Where a section sits in memory (virtual) and where its bytes sit in the file (raw); MapRva
// converts between the two.
struct Section {
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// A span of the file: reads inside it are checked against its own end first.
struct Region {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The offset is relative to the region and checked before the source is read. Example: for a
// region of 0x200 bytes at 0x400, offset 0x1F8 with length 16 leaves only 8 bytes and gives
// TooShort. The subtraction order keeps offset + length from overflowing.
Expected<std::vector<std::byte>> ReadInRegion(const ByteSource& source, Region region,
                                              std::uint64_t offset, std::uint64_t length) {
    if (offset > region.size) {
        return ReadError::OffsetPastEnd;
    }
    if (length > region.size - offset) {
        return ReadError::TooShort;
    }
    return source.Read(region.offset + offset, length);
}

// The part of the file that holds the bytes at rva, up to its section's end.
Expected<Region> MapRva(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& section : sections) {
        // The wider of the two sizes is the section's range, so a section still matches when one
        // of them is zero or smaller than the other.
        const std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
        if (rva < section.virtualAddress || rva - std::uint64_t{section.virtualAddress} >= extent) {
            continue;
        }
        // Example: VirtualAddress 0x1000, virtual size 0x800, raw size 0x600, raw offset 0x400.
        // RVA 0x1100 gives Region{0x500, 0x500}; RVA 0x1700 lies past the raw bytes and gives
        // OffsetPastEnd.
        const std::uint64_t inSection = rva - std::uint64_t{section.virtualAddress};
        if (inSection >= section.rawSize) {
            return ReadError::OffsetPastEnd; // in the zero-filled tail, not in the file
        }
        return Region{section.rawOffset + inSection, section.rawSize - inSection};
    }
    // An RVA that no section covers.
    return ReadError::Malformed;
}

// name is the ID for ID entries; for named entries it refers to a string and is never compared
// here.
struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    [[nodiscard]] bool IsSubdirectory() const { return (target & kHighBit) != 0; }
    [[nodiscard]] std::uint32_t TargetOffset() const { return target & ~kHighBit; }
};

struct Directory {
    std::uint16_t namedCount = 0;
    std::vector<DirectoryEntry> entries; // named entries first, then ID entries
};

// Reads a directory header at offset in the resource region and all its entries, named and ID
// alike, into memory.
Expected<Directory> ReadDirectory(const ByteSource& source, Region resources,
                                  std::uint64_t offset) {
    const Expected<std::vector<std::byte>> header =
        ReadInRegion(source, resources, offset, kResourceDirectoryHeaderSize);
    if (!header) {
        return header.Error();
    }
    const Expected<FixedBytes<kResourceDirectoryHeaderSize>> fields =
        BinaryReader(*header).ReadFixed<kResourceDirectoryHeaderSize>();
    if (!fields) {
        return fields.Error();
    }
    // After Characteristics, TimeDateStamp, MajorVersion and MinorVersion.
    Directory directory;
    // NumberOfNamedEntries and NumberOfIdEntries, at bytes 12 and 14 of the header.
    directory.namedCount = FieldAt<std::uint16_t, 12>(*fields);
    const auto idCount = FieldAt<std::uint16_t, 14>(*fields);

    // Both counts are 16-bit, so their sum is at most 131070 entries.
    const std::uint64_t count = std::uint64_t{directory.namedCount} + idCount;
    const std::optional<std::uint64_t> tableSize = CheckedMul(count, kResourceEntrySize);
    if (!tableSize) {
        return ReadError::SizeOverflow;
    }
    // The entries follow the header directly, 8 bytes each, and must all fit in the region.
    const Expected<std::vector<std::byte>> table =
        ReadInRegion(source, resources, offset + kResourceDirectoryHeaderSize, *tableSize);
    if (!table) {
        return table.Error();
    }
    BinaryReader entries(*table);
    directory.entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const Expected<FixedBytes<kResourceEntrySize>> entry =
            entries.ReadFixed<kResourceEntrySize>();
        if (!entry) {
            return entry.Error();
        }
        directory.entries.push_back(
            {FieldAt<std::uint32_t, 0>(*entry), FieldAt<std::uint32_t, 4>(*entry)});
    }
    return directory;
}

// The subdirectory that the ID entry equal to id of the directory at offset
// leads to.
Expected<std::uint64_t> Descend(const ByteSource& source, Region resources, std::uint64_t offset,
                                std::uint32_t id) {
    // Every entry was read, so namedCount never exceeds entries.size() and the search range below
    // is valid.
    const Expected<Directory> directory = ReadDirectory(source, resources, offset);
    if (!directory) {
        return directory.Error();
    }
    const auto& entries = directory->entries;
    // Only the ID entries are searched, and the first equal one is taken.
    const auto found = std::find_if(entries.begin() + directory->namedCount, entries.end(),
                                    [&](const DirectoryEntry& entry) { return entry.name == id; });
    if (found == entries.end()) {
        return ReadError::NotFound;
    }
    // Descend is used only where the tree must go deeper, so a data leaf here is a broken tree.
    if (!found->IsSubdirectory()) {
        return ReadError::Malformed;
    }
    return std::uint64_t{found->TargetOffset()};
}

// Fills sections for the caller, which needs them again to map the data entry's RVA; on an error
// the list may be partly filled.
Expected<Region> ResourceDirectory(const ByteSource& source, std::vector<Section>& sections) {
    const Expected<std::vector<std::byte>> dos = source.Read(0, kDosHeaderSize);
    if (!dos) {
        return dos.Error();
    }
    const Expected<FixedBytes<kDosHeaderSize>> dosFields =
        BinaryReader(*dos).ReadFixed<kDosHeaderSize>();
    if (!dosFields) {
        return dosFields.Error();
    }
    // Any 32-bit value; an offset past the file's end fails in the next read.
    const auto peOffset = FieldAt<std::uint32_t, kNewHeaderOffsetField>(*dosFields);

    const Expected<std::vector<std::byte>> peHeader = source.Read(peOffset, kPeHeaderSize);
    if (!peHeader) {
        return peHeader.Error();
    }
    const Expected<FixedBytes<kPeHeaderSize>> header =
        BinaryReader(*peHeader).ReadFixed<kPeHeaderSize>();
    if (!header) {
        return header.Error();
    }
    // The four bytes as a little-endian word, compared with the signature "PE\0\0".
    if (FieldAt<std::uint32_t, 0>(*header) != 0x0000'4550U) { // "PE\0\0"
        return ReadError::BadHeader;
    }
    // The file header follows the signature: Machine, NumberOfSections,
    // TimeDateStamp, PointerToSymbolTable, NumberOfSymbols, SizeOfOptionalHeader.
    const auto sectionCount = FieldAt<std::uint16_t, kPeSignatureSize + 2>(*header);
    // SizeOfOptionalHeader is used twice: to read the whole optional header, and to find the
    // section table right after it.
    const auto optionalSize = FieldAt<std::uint16_t, kPeSignatureSize + 16>(*header);

    const std::uint64_t optionalOffset = std::uint64_t{peOffset} + kPeHeaderSize;
    const Expected<std::vector<std::byte>> optional = source.Read(optionalOffset, optionalSize);
    if (!optional) {
        return optional.Error();
    }
    BinaryReader optionalReader(*optional);
    // The magic tells PE32 from PE32+, which place NumberOfRvaAndSizes at different offsets.
    const Expected<std::uint16_t> magic = optionalReader.Read<std::uint16_t>();
    if (!magic) {
        return ReadError::BadHeader;
    }
    std::uint64_t countOffset = 0;
    if (*magic == kPe32Magic) {
        countOffset = kPe32DirectoryCountOffset;
    } else if (*magic == kPe32PlusMagic) {
        countOffset = kPe32PlusDirectoryCountOffset;
    } else {
        return ReadError::BadHeader;
    }
    // Fails when the declared optional header is shorter than the offset of the count.
    Expected<BinaryReader> counted = BinaryReader::At(*optional, countOffset);
    if (!counted) {
        return ReadError::BadHeader; // smaller than its fixed fields
    }
    const Expected<std::uint32_t> directoryCount = counted->Read<std::uint32_t>();
    if (!directoryCount) {
        return ReadError::BadHeader;
    }
    // The resource entry has index 2, so it exists only when at least 3 entries are counted.
    if (*directoryCount <= kResourceDirectoryIndex) {
        return ReadError::NotFound;
    }
    // Steps over the two entries before it, 2 × 8 = 16 bytes.
    if (const Status skipped = counted->Skip(kResourceDirectoryIndex * kDataDirectorySize);
        !skipped) {
        return ReadError::Malformed; // counts more directories than the header holds
    }
    const Expected<std::uint32_t> resourceRva = counted->Read<std::uint32_t>();
    const Expected<std::uint32_t> resourceSize = counted->Read<std::uint32_t>();
    if (!resourceRva || !resourceSize) {
        return ReadError::Malformed;
    }
    // A zero RVA means the file declares no resources.
    if (*resourceRva == 0) {
        return ReadError::NotFound;
    }

    // At most 65535 headers of 40 bytes each, read in one go from just after the optional header.
    const Expected<std::vector<std::byte>> table = source.Read(
        optionalOffset + optionalSize, std::uint64_t{sectionCount} * kSectionHeaderSize);
    if (!table) {
        return table.Error();
    }
    BinaryReader sectionReader(*table);
    // Kept in file order, which is the order MapRva tries them.
    sections.resize(sectionCount);
    for (Section& section : sections) {
        const Expected<FixedBytes<kSectionHeaderSize>> fields =
            sectionReader.ReadFixed<kSectionHeaderSize>();
        if (!fields) {
            return fields.Error();
        }
        // After the 8 bytes of Name; relocations, line numbers and
        // Characteristics follow.
        section.virtualSize = FieldAt<std::uint32_t, 8>(*fields);
        section.virtualAddress = FieldAt<std::uint32_t, 12>(*fields);
        section.rawSize = FieldAt<std::uint32_t, 16>(*fields);
        section.rawOffset = FieldAt<std::uint32_t, 20>(*fields);
    }
    return MapRva(sections, *resourceRva);
}

} // namespace

// The tree's root sits at offset 0 of the resource region; each level's offsets are relative to
// that root.
Expected<std::vector<std::byte>> PeVersionRecord(const ByteSource& source,
                                                 const UserLanguages& user) {
    std::vector<Section> sections;
    const Expected<Region> resources = ResourceDirectory(source, sections);
    if (!resources) {
        return resources.Error();
    }
    // First level: the RT_VERSION type entry leads to the directory of names.
    const Expected<std::uint64_t> names = Descend(source, *resources, 0, kVersionResourceType);
    if (!names) {
        return names.Error();
    }
    // Second level: the VS_VERSION_INFO name leads to the directory of languages.
    const Expected<std::uint64_t> languages = Descend(source, *resources, *names, kVersionInfoName);
    if (!languages) {
        return languages.Error();
    }
    const Expected<Directory> languageDirectory = ReadDirectory(source, *resources, *languages);
    if (!languageDirectory) {
        return languageDirectory.Error();
    }
    // At the language level each entry's name is a language ID. All entries are listed in order,
    // so an index into available is also an index into entries.
    std::vector<std::uint32_t> available;
    available.reserve(languageDirectory->entries.size());
    for (const DirectoryEntry& entry : languageDirectory->entries) {
        available.push_back(entry.name);
    }
    // PickResourceLanguage returns an index into available, or none when nothing fits the user's
    // languages.
    const std::optional<std::size_t> picked = PickResourceLanguage(available, user);
    if (!picked) {
        return ReadError::NotFound;
    }
    const DirectoryEntry& language = languageDirectory->entries[*picked];
    // The third level must end in a data entry, not another directory.
    if (language.IsSubdirectory()) {
        return ReadError::Malformed;
    }
    const Expected<std::vector<std::byte>> dataEntry =
        ReadInRegion(source, *resources, language.TargetOffset(), kResourceDataEntrySize);
    if (!dataEntry) {
        return dataEntry.Error();
    }
    const Expected<FixedBytes<kResourceDataEntrySize>> entry =
        BinaryReader(*dataEntry).ReadFixed<kResourceDataEntrySize>();
    if (!entry) {
        return entry.Error();
    }
    // OffsetToData and Size of the data entry. OffsetToData is an RVA, so it is mapped through the
    // sections rather than taken inside the resource region.
    const auto dataRva = FieldAt<std::uint32_t, 0>(*entry);
    const auto dataSize = FieldAt<std::uint32_t, 4>(*entry);

    const Expected<Region> data = MapRva(sections, dataRva);
    if (!data) {
        return data.Error();
    }
    // The record must lie wholly inside the raw bytes of the section that holds its start.
    if (dataSize > data->size) {
        return ReadError::TooShort;
    }
    return ReadRecordAt(source, data->offset, dataSize);
}

} // namespace quillmere::platform
