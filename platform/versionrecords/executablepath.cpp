#include "executablepath.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillmere::platform {

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD written = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (written == 0) {
            return {};
        }
        if (written < size) { // at the size the name was cut to fit
            buffer.resize(written);
            return buffer;
        }
        if (buffer.size() >= 32768) { // the longest path Windows knows
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    // The link's target, read with a buffer that grows until the name fits.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t written = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (written < 0) {
            return {};
        }
        if (static_cast<std::size_t>(written) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(written));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
#endif
}

} // namespace quillmere::platform
