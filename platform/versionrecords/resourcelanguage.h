#pragma once

// Which language of a resource the Windows resource lookup takes when the
// caller names none, as GetFileVersionInfo does for a version record.

#include "localelanguage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere::platform {

// The LANGIDs to try, best first, without repeats: neutral (0); the
// interface language, then the locale, each followed by its primary language
// with the neutral and with the default sublanguage; the system's language
// likewise; English (United States).
[[nodiscard]] std::vector<std::uint16_t> ResourceLanguageOrder(const UserLanguages& user);

// The index in `available` (the names of a resource's language entries, in
// directory order; a string name never matches) of
// the first language of ResourceLanguageOrder that it holds, else 0 for
// the first entry; none when `available` is empty.
[[nodiscard]] std::optional<std::size_t>
PickResourceLanguage(std::span<const std::uint32_t> available, const UserLanguages& user);

} // namespace quillmere::platform
