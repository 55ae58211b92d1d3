/*
 * Chooses the lookup when compiling, FindOpenCommand over the Windows registry or GioOpenCommand
 * elsewhere, and sends addresses to OpenInBrowser, all behind one function-local ShellServices
 * object.
 */
#include "shellservices.h"

#include "browser.h"

#ifdef _WIN32
#include "findopencommand.h"
#include "windowsregistry.h"
#else
#include "gioopencommand.h"
#endif

namespace quillmere::platform {

namespace {

class SystemServices final : public ShellServices {
public:
    std::string OpenCommandForExtension(std::string_view extension) override {
#ifdef _WIN32
        // A fresh WindowsRegistry for each call; nothing is kept between lookups.
        return FindOpenCommand(WindowsRegistry(), extension);
#else
        return GioOpenCommand(extension);
#endif
    }

    void OpenAddress(std::string_view address) override {
        OpenInBrowser(address);
    }
};

} // namespace

ShellServices& SystemShellServices() {
    // Built on the first call; C++ makes that initialisation happen once even across threads.
    static SystemServices services;
    return services;
}

} // namespace quillmere::platform
