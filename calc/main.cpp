// quillmere-calc: the bitrate calculator on the command line.

#include "calcprogram.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    quillmere::calc::CalcSettings settings;
    settings.installedTargets = QUILLMERE_CALC_TARGETS_FILE;
    return quillmere::calc::RunCalc(arguments, std::cout, std::cerr, settings);
}
