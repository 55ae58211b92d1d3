// OpenInBrowser through ShellExecuteW under Wine, with a recording program
// registered in the prefix as the handler of https addresses.

#include "browser.h"
#include "widetext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kHttpsCommand = L"Software\\Classes\\https\\shell\\open\\command";

std::wstring ReadDefault(HKEY key) {
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    text.resize(text.find(L'\0'));
    return text;
}

void WriteDefault(HKEY key, const std::wstring& text) {
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Registers the recorder for https while it lives, and puts the handler
// that was registered before back afterwards.
class RecordingBrowser {
public:
    RecordingBrowser() {
        log_ = fs::temp_directory_path() /
               ("openrecorder-" + std::to_string(GetCurrentProcessId()) + ".txt");
        fs::remove(log_);
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHttpsCommand, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr);
        previous_ = ReadDefault(key_);
        WriteDefault(key_, L"\"" + fs::path(QUILLMERE_OPEN_RECORDER).wstring() + L"\" \"" +
                               log_.wstring() + L"\" \"%1\"");
    }
    ~RecordingBrowser() {
        WriteDefault(key_, previous_);
        RegCloseKey(key_);
        std::error_code ignored;
        fs::remove(log_, ignored);
    }
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // Waits (at most 20 s, Wine starts programs slowly) for `count` addresses.
    [[nodiscard]] std::vector<std::string> WaitForOpened(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<std::string> lines;
        do {
            lines.clear();
            std::ifstream in(log_, std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (lines.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return lines;
    }

private:
    HKEY key_ = nullptr;
    std::wstring previous_;
    fs::path log_;
};

TEST(ShellOpenTest, HandsTheAddressToTheRegisteredBrowser) {
    const RecordingBrowser browser;
    OpenInBrowser("www.example.com");
    OpenInBrowser("https://example.org/a?b=c&d=%20e");
    const std::vector<std::string> opened = browser.WaitForOpened(2);
    ASSERT_EQ(opened.size(), 2U) << "the recording browser was not started twice";
    // Started without waiting, so in either order.
    EXPECT_TRUE((opened == std::vector<std::string>{"https://www.example.com",
                                                    "https://example.org/a?b=c&d=%20e"}) ||
                (opened == std::vector<std::string>{"https://example.org/a?b=c&d=%20e",
                                                    "https://www.example.com"}))
        << opened[0] << "\n"
        << opened[1];
}

} // namespace
} // namespace quillmere::platform
