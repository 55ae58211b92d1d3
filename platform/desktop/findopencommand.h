#pragma once

#include "registry.h"

#include <string>
#include <string_view>

namespace quillmere::platform {

// The command registered to open files with `extension` (with its leading
// dot, ".html"), or empty text. The extension's key names a file type; when
// it does, only that type's "shell\open\command" counts, and when its name is
// empty, the extension's own "shell\open\command" is read instead. A missing
// key or an empty default value anywhere on the way gives empty text.
[[nodiscard]] std::string FindOpenCommand(const Registry& registry, std::string_view extension);

} // namespace quillmere::platform
