// Build tool: writes the version record held by a compiled resource file
// (.res) to a file of its own, for linking into an ELF executable.
//
//   winverextract <input.res> <output>

#include "resversionrecord.h"

#include <cstddef>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

// Compiled resource files of a version record and an icon are a few
// kilobytes; anything far larger is not one.
constexpr std::streamoff kMaxResFileSize = 16 * 1024 * 1024;

bool ReadFile(const char* path, std::vector<std::byte>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxResFileSize) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: winverextract <input.res> <output>\n";
        return 2;
    }
    std::vector<std::byte> res;
    if (!ReadFile(argv[1], res)) {
        std::cerr << "winverextract: cannot read " << argv[1] << '\n';
        return 1;
    }
    const auto record = quillmere::platform::ResVersionRecord(res);
    if (!record) {
        std::cerr << "winverextract: no version record in " << argv[1] << ": "
                  << quillmere::platform::ToString(record.Error()) << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record->data()),
              static_cast<std::streamsize>(record->size()));
    out.close();
    if (!out) {
        std::cerr << "winverextract: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
