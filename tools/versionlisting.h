#pragma once

// A file's version record as plain text, through the four operations of a
// VersionInfoProvider: the fixed part, the translation list, and the standard
// string entries of every translation. The same listing from two providers
// (this platform's reader, and the Windows API under Wine) shows whether
// they agree. Record sizes are left out, since the API reserves room of its
// own.

#include "versioninfoprovider.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::platform {

// The listing of `file`, headed by a line "file <label>".
[[nodiscard]] std::string ListVersionInfo(const VersionInfoProvider& provider,
                                          std::string_view label,
                                          const std::filesystem::path& file);

} // namespace quillmere::platform
