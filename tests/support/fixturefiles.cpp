#include "fixturefiles.h"

#include <fstream>
#include <iterator>

namespace quillmere::testing {

std::filesystem::path FixturePath(std::string_view fileName) {
    return std::filesystem::path(QUILLMERE_VERSION_FIXTURES) / fileName;
}

std::vector<std::byte> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> chars{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        bytes[i] = static_cast<std::byte>(chars[i]);
    }
    return bytes;
}

std::vector<std::byte> ReadFixture(std::string_view fileName) {
    return ReadFileBytes(FixturePath(fileName));
}

} // namespace quillmere::testing
