#pragma once

// A desktop world of a test's own for GIO: XDG folders holding desktop
// entries of fake programs (small scripts that append each argument they are
// given to one file) and a mimeapps.list naming them as defaults. Only the system's MIME database
// is linked in, since the system's own applications would answer too. GIO caches what it reads, so
// build the world before the first GIO call of the process; one process, one world.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::testing {

class FakeBrowserWorld {
public:
    enum class Kind {
        BrowserForHtml,      // a browser registered for text/html and https
        BrowserForHttpsOnly, // a browser registered for the https scheme only
        EditorOnly,          // no browser; an editor registered for text/plain
    };

    // Builds the folders and points the XDG variables at them. Throws
    // std::runtime_error when it cannot.
    explicit FakeBrowserWorld(Kind kind);
    ~FakeBrowserWorld();
    FakeBrowserWorld(const FakeBrowserWorld&) = delete;
    FakeBrowserWorld& operator=(const FakeBrowserWorld&) = delete;

    [[nodiscard]] Kind WorldKind() const { return kind_; }
    [[nodiscard]] bool HtmlHasDefault() const { return kind_ == Kind::BrowserForHtml; }
    [[nodiscard]] bool HasBrowser() const { return kind_ != Kind::EditorOnly; }
    // The command line the desktop entry registers.
    [[nodiscard]] std::string BrowserCommand() const { return browserExec_.string() + " %u"; }

    // What the fake programs were started with, oldest first: an address for
    // the browser, "editor <argument>" for the editor.
    [[nodiscard]] std::vector<std::string> OpenedAddresses() const;
    // Waits (at most two minutes) until the browser was started `count` times.
    [[nodiscard]] std::vector<std::string> WaitForOpenedCount(std::size_t count) const;

private:
    Kind kind_;
    std::filesystem::path root_;
    std::filesystem::path browserExec_;
    std::filesystem::path openedLog_;
};

} // namespace quillmere::testing
