#pragma once

// The full path of the running program's executable.

#include <filesystem>

namespace quillmere::platform {

// Empty when the platform cannot tell. Any length: no fixed-size buffer.
[[nodiscard]] std::filesystem::path ExecutablePath();

} // namespace quillmere::platform
