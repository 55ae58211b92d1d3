// quillmere-calc: the bitrate calculator on the command line.

#include "calcprogram.h"
#include "executablepath.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    quillmere::cli::CalcSettings settings;
    // The installed named-targets file, found from the running executable.
    const std::filesystem::path executable = quillmere::platform::ExecutablePath();
    if (!executable.empty()) {
        settings.installedTargets =
            (executable.parent_path() / QUILLMERE_CALC_TARGETS_FROM_BIN).lexically_normal();
    }
    settings.stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    return quillmere::cli::RunCalc(arguments, std::cout, std::cerr, settings);
}
