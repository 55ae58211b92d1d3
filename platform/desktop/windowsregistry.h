#pragma once

// The Windows registry under HKEY_CLASSES_ROOT, read only. Windows only.

#ifdef _WIN32

#include "registry.h"

namespace quillmere::platform {

class WindowsRegistry final : public Registry {
public:
    WindowsRegistry() = default;

    // Opens with KEY_READ: the lookups only read, and asking for more access
    // fails on keys that an ordinary user may read but not change.
    [[nodiscard]] std::unique_ptr<RegistryKey> OpenKey(std::string_view path) const override;
};

} // namespace quillmere::platform

#endif
