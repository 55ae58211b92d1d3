// Prints the path the platform gives for this executable, so a test can run
// a copy of it from a path longer than any fixed buffer.

#include "executablepath.h"

#include <iostream>

int main() {
    std::cout << quillmere::platform::ExecutablePath().string();
    return 0;
}
