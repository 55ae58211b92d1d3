/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page calls, each in two passes: the
 * first, with no buffer, returns the length needed, and the second fills a string of exactly that
 * size.
 */
#include "widetext.h"

#ifdef _WIN32

#include <limits>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillmere::platform {

std::wstring WideFromUtf8(std::string_view text) {
    // The count goes to the API as an int, so input longer than INT_MAX gives empty text, as empty
    // input does.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // With an explicit length no terminating zero is counted, so the result holds none either.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    // A failing second call leaves empty text rather than a string of zeros.
    wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), needed, nullptr, nullptr);
    // As in WideFromUtf8, a failed write gives empty text.
    utf8.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return utf8;
}

} // namespace quillmere::platform

#endif
