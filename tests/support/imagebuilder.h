#pragma once

// Minimal PE and ELF images that carry a version record, with the offsets
// of the fields a test damages.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::testing {

struct PeImage {
    std::vector<std::byte> bytes;
    // Offsets in bytes of fields:
    std::size_t newHeaderOffset = 0x3C; // e_lfanew
    std::size_t signature = 0;
    std::size_t sectionCount = 0;
    std::size_t optionalHeaderSize = 0;
    std::size_t optionalMagic = 0;
    std::size_t directoryCount = 0;
    std::size_t resourceRva = 0;
    std::size_t sectionVirtualSize = 0;
    std::size_t sectionVirtualAddress = 0;
    std::size_t sectionRawSize = 0;
    std::size_t sectionRawOffset = 0;
    // Inside the file, at the resource section:
    std::size_t typeDirectoryIdCount = 0;
    std::size_t typeEntryName = 0;
    std::size_t typeEntryTarget = 0;
    std::size_t nameDirectoryIdCount = 0;
    std::size_t nameEntryName = 0;
    std::size_t nameEntryTarget = 0;
    std::size_t languageEntryTarget = 0;
    std::size_t dataEntryRva = 0;
    std::size_t dataEntrySize = 0;
    std::uint32_t sectionRva = 0;
    std::uint32_t resourceSectionSize = 0;
};

enum class PeLayout {
    RecordEndsTheFile,
    // A section of zeros follows ".rsrc" in the file, as ".reloc" often does,
    // so a read past the end of ".rsrc" finds bytes instead of the file's end.
    SectionAfterResources,
    // A section ".data", first in the section table and in the file, ends in
    // memory exactly where ".rsrc" begins, so the first address of ".rsrc" is
    // one past the end of ".data". The record still ends the file.
    SectionBeforeResources,
};

// A section ".rsrc" holding the directory tree and the record. The PeImage
// offsets of section fields are those of the header of ".rsrc".
[[nodiscard]] PeImage BuildPe(std::span<const std::byte> record, bool pe32Plus,
                              PeLayout layout = PeLayout::RecordEndsTheFile);

struct ElfImage {
    std::vector<std::byte> bytes;
    bool wide = false;
    bool bigEndian = false;
    std::size_t sectionTableOffset = 0; // e_shoff
    std::size_t entrySize = 0;          // e_shentsize
    std::size_t sectionCount = 0;       // e_shnum
    std::size_t namesIndex = 0;         // e_shstrndx
    // Where section i's header begins, and field offsets within a header.
    std::size_t sectionHeader[3] = {};
    std::size_t nameField = 0;
    std::size_t typeField = 0;
    std::size_t offsetField = 0;
    std::size_t sizeField = 0;
    std::size_t linkField = 0;

    // Writes a field of the image's width and byte order.
    void Put16(std::size_t offset, std::uint16_t value);
    void Put32(std::size_t offset, std::uint32_t value);
    void PutWord(std::size_t offset, std::uint64_t value); // 32 or 64 bits
};

// Sections: null, ".winver" (the record), ".shstrtab"; the section header
// table ends the file.
[[nodiscard]] ElfImage BuildElf(std::span<const std::byte> record, bool wide, bool bigEndian);

} // namespace quillmere::testing
