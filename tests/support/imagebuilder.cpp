#include "imagebuilder.h"

#include "recordbuilder.h"

#include <algorithm>
#include <string_view>

namespace quillmere::testing {

PeImage BuildPe(std::span<const std::byte> record, bool pe32Plus, PeLayout layout) {
    PeImage pe;
    const bool sectionAfter = layout == PeLayout::SectionAfterResources;
    const bool sectionBefore = layout == PeLayout::SectionBeforeResources;
    const std::uint16_t sectionCount = sectionAfter || sectionBefore ? 2 : 1;
    const std::size_t peOffset = 0x40;
    const std::size_t optionalSize = pe32Plus ? 240 : 224;
    const std::size_t optional = peOffset + 24;
    const std::size_t sectionTable = optional + optionalSize;
    const std::size_t headersEnd = (sectionTable + sectionCount * 40 + 15) / 16 * 16;
    const std::uint32_t rva = 0x1000;

    // The section before it, in the file and in memory, ending at rva.
    const std::size_t before = headersEnd;
    const std::uint32_t beforeSize = 0x200;
    const std::uint32_t beforeRva = rva - beforeSize;
    const std::size_t rsrc = sectionBefore ? before + beforeSize : headersEnd;
    const std::size_t rsrcHeader = sectionTable + (sectionBefore ? 40 : 0);
    // Type directory, its entry, name directory, its entry, language
    // directory, its entry, data entry, record.
    const std::size_t dataOffset = 3 * (16 + 8) + 16;
    const auto rsrcSize = static_cast<std::uint32_t>(dataOffset + record.size());

    // The section after it, in the file and in memory; 0x4000 stays clear of
    // ".rsrc" even when a test widens its virtual size to 0x2000.
    const std::size_t after = (rsrc + rsrcSize + 15) / 16 * 16;
    const std::uint32_t afterRva = 0x4000;
    const std::uint32_t afterSize = 0x200;

    std::vector<std::byte>& b = pe.bytes;
    b.resize(sectionAfter ? after + afterSize : rsrc + rsrcSize);
    b[0] = std::byte{'M'};
    b[1] = std::byte{'Z'};
    PutU32(b, pe.newHeaderOffset, static_cast<std::uint32_t>(peOffset));

    pe.signature = peOffset;
    PutU32(b, peOffset, 0x00004550);
    PutU16(b, peOffset + 4, pe32Plus ? 0x8664 : 0x014C);
    pe.sectionCount = peOffset + 6;
    PutU16(b, pe.sectionCount, sectionCount);
    pe.optionalHeaderSize = peOffset + 20;
    PutU16(b, pe.optionalHeaderSize, static_cast<std::uint16_t>(optionalSize));
    PutU16(b, peOffset + 22, 0x0102); // executable, 32-bit machine

    pe.optionalMagic = optional;
    PutU16(b, optional, pe32Plus ? 0x20B : 0x10B);
    const std::size_t directories = optional + (pe32Plus ? 112 : 96);
    pe.directoryCount = directories - 4;
    PutU32(b, pe.directoryCount, 16);
    pe.resourceRva = directories + 2 * 8;
    PutU32(b, pe.resourceRva, rva);
    PutU32(b, pe.resourceRva + 4, rsrcSize);

    // A section header: name, virtual size and address, raw size and offset, flags.
    const auto section = [&](std::size_t header, std::string_view name, std::uint32_t size,
                             std::uint32_t address, std::size_t offset) {
        std::transform(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(header),
                       [](char c) { return static_cast<std::byte>(c); });
        PutU32(b, header + 8, size);
        PutU32(b, header + 12, address);
        PutU32(b, header + 16, size);
        PutU32(b, header + 20, static_cast<std::uint32_t>(offset));
        PutU32(b, header + 36, 0x40000040); // initialised data, readable
    };
    if (sectionBefore) {
        section(sectionTable, ".data", beforeSize, beforeRva, before);
    }
    section(rsrcHeader, ".rsrc", rsrcSize, rva, rsrc);
    pe.sectionVirtualSize = rsrcHeader + 8;
    pe.sectionVirtualAddress = rsrcHeader + 12;
    pe.sectionRawSize = rsrcHeader + 16;
    pe.sectionRawOffset = rsrcHeader + 20;
    if (sectionAfter) {
        section(rsrcHeader + 40, ".reloc", afterSize, afterRva, after);
    }

    // Each directory: 16 bytes of header with one ID entry, then the entry.
    const auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        PutU16(b, rsrc + at + 14, 1);
        PutU32(b, rsrc + at + 16, id);
        PutU32(b, rsrc + at + 20, target);
    };
    directory(0, 16, 0x8000'0000U | 24);
    directory(24, 1, 0x8000'0000U | 48);
    directory(48, 0x0413, 72);
    pe.typeDirectoryIdCount = rsrc + 14;
    pe.typeEntryName = rsrc + 16;
    pe.typeEntryTarget = rsrc + 20;
    pe.nameDirectoryIdCount = rsrc + 24 + 14;
    pe.nameEntryName = rsrc + 24 + 16;
    pe.nameEntryTarget = rsrc + 24 + 20;
    pe.languageEntryTarget = rsrc + 48 + 20;
    pe.dataEntryRva = rsrc + 72;
    pe.dataEntrySize = rsrc + 76;
    PutU32(b, pe.dataEntryRva, static_cast<std::uint32_t>(rva + dataOffset));
    PutU32(b, pe.dataEntrySize, static_cast<std::uint32_t>(record.size()));
    std::copy(record.begin(), record.end(),
              b.begin() + static_cast<std::ptrdiff_t>(rsrc + dataOffset));

    pe.sectionRva = rva;
    pe.resourceSectionSize = rsrcSize;
    return pe;
}

void ElfImage::Put16(std::size_t offset, std::uint16_t value) {
    bigEndian ? PutU16Be(bytes, offset, value) : PutU16(bytes, offset, value);
}

void ElfImage::Put32(std::size_t offset, std::uint32_t value) {
    bigEndian ? PutU32Be(bytes, offset, value) : PutU32(bytes, offset, value);
}

void ElfImage::PutWord(std::size_t offset, std::uint64_t value) {
    if (wide) {
        bigEndian ? PutU64Be(bytes, offset, value) : PutU64(bytes, offset, value);
    } else {
        Put32(offset, static_cast<std::uint32_t>(value));
    }
}

ElfImage BuildElf(std::span<const std::byte> record, bool wide, bool bigEndian) {
    ElfImage elf;
    elf.wide = wide;
    elf.bigEndian = bigEndian;
    const std::size_t headerSize = wide ? 64 : 52;
    const std::size_t headerEntrySize = wide ? 64 : 40;
    constexpr std::string_view names{"\0.winver\0.shstrtab\0", 19};
    const std::size_t recordOffset = headerSize;
    const std::size_t namesOffset = recordOffset + record.size();
    const std::size_t table = (namesOffset + names.size() + 7) / 8 * 8;

    std::vector<std::byte>& b = elf.bytes;
    b.resize(table + 3 * headerEntrySize);
    b[0] = std::byte{0x7F};
    b[1] = std::byte{'E'};
    b[2] = std::byte{'L'};
    b[3] = std::byte{'F'};
    b[4] = std::byte{static_cast<unsigned char>(wide ? 2 : 1)};
    b[5] = std::byte{static_cast<unsigned char>(bigEndian ? 2 : 1)};
    b[6] = std::byte{1}; // EV_CURRENT

    elf.Put16(16, 1); // ET_REL
    elf.sectionTableOffset = wide ? 0x28 : 0x20;
    elf.entrySize = wide ? 0x3A : 0x2E;
    elf.sectionCount = elf.entrySize + 2;
    elf.namesIndex = elf.entrySize + 4;
    elf.PutWord(elf.sectionTableOffset, table);
    elf.Put16(elf.entrySize, static_cast<std::uint16_t>(headerEntrySize));
    elf.Put16(elf.sectionCount, 3);
    elf.Put16(elf.namesIndex, 2);

    std::copy(record.begin(), record.end(), b.begin() + static_cast<std::ptrdiff_t>(recordOffset));
    for (std::size_t i = 0; i < names.size(); ++i) {
        b[namesOffset + i] = static_cast<std::byte>(names[i]);
    }

    elf.nameField = 0;
    elf.typeField = 4;
    elf.offsetField = wide ? 24 : 16;
    elf.sizeField = wide ? 32 : 20;
    elf.linkField = wide ? 40 : 24;
    for (std::size_t i = 0; i < 3; ++i) {
        elf.sectionHeader[i] = table + i * headerEntrySize;
    }
    const auto section = [&](std::size_t i, std::uint32_t name, std::uint32_t type,
                             std::size_t offset, std::size_t size) {
        elf.Put32(elf.sectionHeader[i] + elf.nameField, name);
        elf.Put32(elf.sectionHeader[i] + elf.typeField, type);
        elf.PutWord(elf.sectionHeader[i] + elf.offsetField, offset);
        elf.PutWord(elf.sectionHeader[i] + elf.sizeField, size);
    };
    section(1, 1, 1 /* SHT_PROGBITS */, recordOffset, record.size());
    section(2, 9, 3 /* SHT_STRTAB */, namesOffset, names.size());
    return elf;
}

} // namespace quillmere::testing
