#include "browser.h"

#ifdef _WIN32
#include "widetext.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <gio/gio.h>

#include <memory>
#endif

namespace quillmere::platform {

namespace {

#ifndef _WIN32
// Lets the error GIO may hand back from a launch be freed by a unique_ptr.
struct GErrorDeleter {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
#endif

// Plain range checks rather than <cctype>, so the locale cannot change the answer.
constexpr bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
bool StartsWithScheme(std::string_view address) {
    if (address.empty() || !IsAsciiLetter(address.front())) {
        return false;
    }
    // The first character is already known to be a letter, so the scan starts after it.
    std::size_t colon = 1;
    while (colon < address.size() &&
           (IsAsciiLetter(address[colon]) || IsAsciiDigit(address[colon]) ||
            address[colon] == '+' || address[colon] == '-' || address[colon] == '.')) {
        ++colon;
    }
    if (colon == address.size() || address[colon] != ':' || colon == 1) {
        return false;
    }
    const bool portFollows = colon + 1 < address.size() && IsAsciiDigit(address[colon + 1]);
    return !portFollows;
}

} // namespace

std::string WithWebScheme(std::string_view address) {
    // Empty stays empty, which OpenInBrowser checks to open nothing.
    if (address.empty() || StartsWithScheme(address)) {
        return std::string(address);
    }
    return "https://" + std::string(address);
}

void OpenInBrowser(std::string_view address) {
    const std::string uri = WithWebScheme(address);
    if (uri.empty()) {
        return;
    }
#ifdef _WIN32
    const std::wstring wide = WideFromUtf8(uri);
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
    GError* error = nullptr;
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    // Takes any reported error only to free it.
    const std::unique_ptr<GError, GErrorDeleter> ignored(error);
#endif
}

} // namespace quillmere::platform
