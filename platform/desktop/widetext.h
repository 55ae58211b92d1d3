#pragma once

// Conversions between this program's UTF-8 text and the UTF-16 text of the
// Windows API. Windows only.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace quillmere::platform {

// Invalid sequences become U+FFFD; empty input gives empty output.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);

} // namespace quillmere::platform

#endif
