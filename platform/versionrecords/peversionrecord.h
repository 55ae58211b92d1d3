#pragma once

// The version record of a PE image (PE32 or PE32+): DOS header, PE header,
// the optional header's resource directory, then in the resource tree the
// type RT_VERSION, its first name and that name's first language, whose data
// entry's address is mapped to the file through the section table.

#include "bytesource.h"
#include "expected.h"
#include "localelanguage.h"

#include <cstddef>
#include <vector>

namespace quillmere::platform {

Expected<std::vector<std::byte>> PeVersionRecord(const ByteSource& source,
                                                 const UserLanguages& user);

} // namespace quillmere::platform
