#include "windowsregistry.h"

#ifdef _WIN32

#include "widetext.h"

#include <string>
#include <type_traits>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillmere::platform {

namespace {

struct KeyCloser {
    void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

class WindowsRegistryKey final : public RegistryKey {
public:
    explicit WindowsRegistryKey(UniqueKey key) : key_(std::move(key)) {}

    // Only REG_SZ and REG_EXPAND_SZ (unexpanded) count as text; a default
    // value of any other type reads as empty, as an absent one does.
    [[nodiscard]] std::string ReadDefaultValue() const override {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key_.get(), nullptr, nullptr, &type, nullptr, &size);
        // The value may grow between the size query and the read; a few
        // retries cover that without looping forever.
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (status != ERROR_SUCCESS || !IsText(type) || size == 0) {
                return {};
            }
            // One spare character, since stored strings need not end in a zero.
            std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
            DWORD read = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            status = RegQueryValueExW(key_.get(), nullptr, nullptr, &type,
                                      reinterpret_cast<BYTE*>(buffer.data()), &read);
            if (status == ERROR_MORE_DATA) {
                size = read;
                status = ERROR_SUCCESS;
                continue;
            }
            if (status != ERROR_SUCCESS || !IsText(type)) {
                return {};
            }
            buffer.resize(read / sizeof(wchar_t));
            const std::size_t zero = buffer.find(L'\0');
            if (zero != std::wstring::npos) {
                buffer.resize(zero);
            }
            return Utf8FromWide(buffer);
        }
        return {};
    }

private:
    UniqueKey key_;
};

} // namespace

std::unique_ptr<RegistryKey> WindowsRegistry::OpenKey(std::string_view path) const {
    if (path.empty()) {
        return nullptr; // the root itself is no key of a file type
    }
    const std::wstring widePath = WideFromUtf8(path);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, widePath.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<WindowsRegistryKey>(UniqueKey(opened));
}

} // namespace quillmere::platform

#endif
