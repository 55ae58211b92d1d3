// A stand-in browser for the tests that open addresses through the Windows
// shell: appends its second argument, as UTF-8, to the file its first names.
//
//   openrecorder <log-file> <address>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fstream>
#include <string>

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        return 2;
    }
    const std::wstring address = arguments[2];
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, address.c_str(), -1,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, address.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()),
                        nullptr, nullptr);
    utf8.resize(utf8.size() - 1); // the terminating zero
    std::ofstream log(arguments[1], std::ios::binary | std::ios::app);
    LocalFree(arguments);
    log << utf8 << '\n';
    return log ? 0 : 1;
}
