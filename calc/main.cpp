// quillmere-calc: the bitrate calculator on the command line.

#include "calcprogram.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The installed named-targets file, found from the running executable.
std::filesystem::path InstalledTargetsFile() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (executable.parent_path() / QUILLMERE_CALC_TARGETS_FROM_BIN).lexically_normal();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    quillmere::calc::CalcSettings settings;
    settings.installedTargets = InstalledTargetsFile();
    return quillmere::calc::RunCalc(arguments, std::cout, std::cerr, settings);
}
