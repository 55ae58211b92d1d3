#pragma once

// The version record in a compiled resource file (.res, as windres -O res
// writes it): the data of its first RT_VERSION resource.

#include "expected.h"

#include <cstddef>
#include <span>
#include <vector>

namespace quillmere::platform {

Expected<std::vector<std::byte>> ResVersionRecord(std::span<const std::byte> resFile);

} // namespace quillmere::platform
