#pragma once

// The version fixtures compiled at build time from fixtures/*.rc: for each
// name, <name>.rec (the record), <name>.res, <name>.exe (PE32+), and
// <name>.elf64, <name>.elf32, <name>.elf32be (ELF objects with ".winver").

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillmere::testing {

[[nodiscard]] std::filesystem::path FixturePath(std::string_view fileName);
// The whole file; empty when it cannot be read.
[[nodiscard]] std::vector<std::byte> ReadFileBytes(const std::filesystem::path& path);
[[nodiscard]] std::vector<std::byte> ReadFixture(std::string_view fileName);

} // namespace quillmere::testing
