#pragma once

// The version record of a PE image (PE32 or PE32+): DOS header, PE header,
// the optional header's resource directory, then in the resource tree the
// type RT_VERSION (ID 16), under it the name VS_VERSION_INFO (ID 1), and of
// that name's languages the one PickResourceLanguage takes for the user's
// languages. The directory's and the data's addresses are mapped to the file
// by the first section whose extent (the larger of its virtual and raw sizes)
// holds them.

#include "bytesource.h"
#include "expected.h"
#include "localelanguage.h"

#include <cstddef>
#include <vector>

namespace quillmere::platform {

Expected<std::vector<std::byte>> PeVersionRecord(const ByteSource& source,
                                                 const UserLanguages& user);

} // namespace quillmere::platform
