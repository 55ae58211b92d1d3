#pragma once

// A desktop world of a test's own for GIO: XDG folders holding a fake
// browser's desktop entry (a small script that appends each address it is
// given to a file) and a mimeapps.list naming it for https and, optionally,
// text/html. Only the system's MIME database is linked in, since the system's
// own applications would answer too. GIO caches what it reads, so build the
// world before the first GIO call of the process; one process, one world.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::testing {

class FakeBrowserWorld {
public:
    // Builds the folders and points the XDG variables at them. Throws
    // std::runtime_error when it cannot.
    explicit FakeBrowserWorld(bool htmlHasDefault);
    ~FakeBrowserWorld();
    FakeBrowserWorld(const FakeBrowserWorld&) = delete;
    FakeBrowserWorld& operator=(const FakeBrowserWorld&) = delete;

    [[nodiscard]] bool HtmlHasDefault() const { return htmlHasDefault_; }
    // The command line the desktop entry registers.
    [[nodiscard]] std::string BrowserCommand() const { return browserExec_.string() + " %u"; }

    // The addresses the fake browser was started with, oldest first.
    [[nodiscard]] std::vector<std::string> OpenedAddresses() const;
    // Waits (at most 10 s) until the browser was started `count` times.
    [[nodiscard]] std::vector<std::string> WaitForOpenedCount(std::size_t count) const;

private:
    bool htmlHasDefault_;
    std::filesystem::path root_;
    std::filesystem::path browserExec_;
    std::filesystem::path openedLog_;
};

} // namespace quillmere::testing
