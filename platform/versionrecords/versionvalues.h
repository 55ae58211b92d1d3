#pragma once

// The values of a version record that are read by what they mean rather than
// by path and offset: the fixed part's file flags, the first translation, and
// a string entry of a table. Each goes through a VersionInfoProvider's
// lookup, so it reads the same from this program's reader and from the
// Windows API.

#include "expected.h"
#include "versioninfoprovider.h"
#include "versionquery.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::platform {

// One entry of the translation list: the language and code page of a string table.
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;

    // The name of this translation's string table: the language and then the
    // code page, four uppercase hexadecimal digits each ("041304E4").
    [[nodiscard]] std::u16string TableName() const;
};

// dwFileFlags of the record's fixed part, as stored: dwFileFlagsMask is not
// applied. NotFound when the record has no fixed part, TooShort when its
// fixed part ends before the flags.
Expected<std::uint32_t> FileFlags(const VersionInfoProvider& provider,
                                  std::span<const std::byte> record);

// The first pair of "\VarFileInfo\Translation"; any further pairs are not
// read. NotFound when the record has no translation list, TooShort when the
// list holds less than one pair.
Expected<Translation> FirstTranslation(const VersionInfoProvider& provider,
                                       std::span<const std::byte> record);

// The entry key of the string table named table; none when the record has
// no such table or key.
[[nodiscard]] std::optional<VersionValue> StringEntry(const VersionInfoProvider& provider,
                                                      std::span<const std::byte> record,
                                                      std::u16string_view table,
                                                      std::u16string_view key);

} // namespace quillmere::platform
