// Lists the version records of files, as this platform reads them: through
// the Windows API on Windows, through the program's own reader elsewhere.
//
//   versionlisting <list-file> <output-file>
//
// The list holds one path per line. On Windows an absolute POSIX path
// ("/usr/lib/...") stands for drive Z:, where Wine shows the host's root. The
// list comes from a file since one command line naming every file can pass
// Windows' limit of 32,767 characters.

#include "versionlisting.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

std::filesystem::path FromListLine(const std::string& line) {
    const std::u8string utf8(line.begin(), line.end());
#ifdef _WIN32
    if (!utf8.empty() && utf8.front() == u8'/') {
        std::u8string drive = u8"Z:" + utf8;
        for (char8_t& c : drive) {
            c = c == u8'/' ? u8'\\' : c;
        }
        return std::filesystem::path(drive);
    }
#endif
    return std::filesystem::path(utf8);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: versionlisting <list-file> <output-file>\n";
        return 2;
    }
    std::ifstream list(argv[1], std::ios::binary);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!list || !out) {
        std::cerr << "versionlisting: cannot open " << (list ? argv[2] : argv[1]) << '\n';
        return 1;
    }
    const quillmere::platform::VersionInfoProvider& provider =
        quillmere::platform::SystemVersionInfo();
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out << quillmere::platform::ListVersionInfo(provider, line, FromListLine(line));
        }
    }
    return out ? 0 : 1;
}
