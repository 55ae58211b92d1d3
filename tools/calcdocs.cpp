// Writes quillmere-calc's manual page and bash completion from its table of
// words. Usage: calcdocs manual TEMPLATE OUT | calcdocs completion OUT

#include "calcmanual.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// Returns false when the file can't be opened or written. The flush makes any buffered write
// failure show in the result before the stream is destroyed.
bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "manual" && argc == 4) {
            std::ifstream in(argv[2], std::ios::binary);
            const std::string pageTemplate{std::istreambuf_iterator<char>(in), {}};
            // A template that fails to open leaves failbit set without eofbit, so it is reported
            // here rather than producing a page from an empty template.
            if (!in.good() && !in.eof()) {
                std::cerr << "calcdocs: cannot read " << argv[2] << "\n";
                return 1;
            }
            return WriteFile(argv[3], quillmere::cli::ManualPage(pageTemplate)) ? 0 : 1;
        }
        if (mode == "completion" && argc == 3) {
            return WriteFile(argv[2], quillmere::cli::BashCompletion()) ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "calcdocs: " << error.what() << "\n";
        return 1;
    }
    // An unknown mode or a wrong argument count ends up here, with status 2 rather than 1.
    std::cerr << "usage: calcdocs manual TEMPLATE OUT | calcdocs completion OUT\n";
    return 2;
}
