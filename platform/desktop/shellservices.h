#pragma once

// What the link label asks of the system: whether a program is registered
// to open files of an extension, and opening an address in the browser.

#include <string>
#include <string_view>

namespace quillmere::platform {

class ShellServices {
public:
    ShellServices() = default;
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;
    virtual ~ShellServices() = default;

    // The command registered to open files with `extension` (".html"), or
    // empty text when there is none or the lookup fails.
    [[nodiscard]] virtual std::string OpenCommandForExtension(std::string_view extension) = 0;

    // Opens `address` in the user's web browser without waiting; the outcome
    // is not reported.
    virtual void OpenAddress(std::string_view address) = 0;
};

// The services of the system the program runs on: the registry under
// HKEY_CLASSES_ROOT and the shell on Windows, GIO elsewhere. Lives until the
// program ends.
[[nodiscard]] ShellServices& SystemShellServices();

} // namespace quillmere::platform
