#pragma once

// A read-only view of a hierarchical registry of file-type registrations:
// keys named by paths from the root, each with a default (unnamed) value.

#include <memory>
#include <string>
#include <string_view>

namespace quillmere::platform {

// An open key; closing it is destroying it.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    virtual ~RegistryKey() = default;

    // The key's default value as UTF-8 text, up to its first zero character;
    // empty when the value is absent, holds no data or holds no text.
    [[nodiscard]] virtual std::string ReadDefaultValue() const = 0;
};

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry() = default;

    // Opens the key at `path`, key names separated by '\' and taken from the
    // root (".html", "htmlfile\shell\open\command"), for reading only and
    // never creating it. Null when it does not exist or cannot be opened.
    [[nodiscard]] virtual std::unique_ptr<RegistryKey> OpenKey(std::string_view path) const = 0;
};

} // namespace quillmere::platform
