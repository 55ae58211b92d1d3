#pragma once

// The version record of a file, as bytes: the RT_VERSION resource of a PE
// image, or the ".winver" section of an ELF file, which holds the same
// record (the build links the program's own record there).

#include "bytesource.h"
#include "expected.h"
#include "localelanguage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace quillmere::platform {

// A record's length field is 16 bits; with its trailing padding a record
// never needs more than this.
inline constexpr std::uint64_t kMaxRecordSize = 64 * 1024;

// The record of the PE or ELF image in source, a PE image's in the language
// that the Windows resource lookup picks for `user` (an ELF image carries one
// record only). BadHeader when the source is neither; NotFound when the image
// carries no record.
Expected<std::vector<std::byte>> ReadVersionRecord(const ByteSource& source,
                                                   const UserLanguages& user);
// The same for this process's languages (UserLanguagesOfProcess).
Expected<std::vector<std::byte>> ReadVersionRecord(const ByteSource& source);

// The record of the named file; Unreadable when it is not a readable regular file.
Expected<std::vector<std::byte>> ReadVersionRecordOfFile(const std::filesystem::path& path);

// The size bytes at offset taken as a record: NotFound when size is 0,
// TooLarge above kMaxRecordSize, else as ByteSource::Read.
Expected<std::vector<std::byte>> ReadRecordAt(const ByteSource& source, std::uint64_t offset,
                                              std::uint64_t size);

} // namespace quillmere::platform
