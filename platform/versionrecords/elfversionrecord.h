#pragma once

// The version record of an ELF file (32- or 64-bit, either byte order): the
// contents of the first section named ".winver", found through the section
// header table and the section name string table.

#include "bytesource.h"
#include "expected.h"

#include <cstddef>
#include <vector>

namespace quillmere::platform {

Expected<std::vector<std::byte>> ElfVersionRecord(const ByteSource& source);

} // namespace quillmere::platform
