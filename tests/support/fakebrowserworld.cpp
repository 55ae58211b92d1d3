#include "fakebrowserworld.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<fs::path> SystemMimeDatabases() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    std::vector<fs::path> found;
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty() && fs::exists(fs::path(dir) / "mime" / "mime.cache")) {
            found.push_back(fs::path(dir) / "mime");
        }
    }
    return found;
}

} // namespace

FakeBrowserWorld::FakeBrowserWorld(Kind kind) : kind_(kind) {
    std::string pattern = (fs::temp_directory_path() / "quillmere-gio-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    root_ = pattern;
    openedLog_ = root_ / "opened.txt";
    browserExec_ = root_ / "fakebrowser";
    const fs::path editorExec = root_ / "fakeeditor";
    const fs::path applications = root_ / "data" / "applications";

    std::string defaults = "[Default Applications]\n";
    if (kind == Kind::EditorOnly) {
        // text/html is a text/plain, so GIO offers the editor as its default
        // too: an editor that must not count as a browser.
        WriteFile(editorExec,
                  "#!/bin/sh\nprintf 'editor %s\\n' \"$1\" >> '" + openedLog_.string() + "'\n");
        fs::permissions(editorExec, fs::perms::owner_all);
        WriteFile(applications / "fakeeditor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Fake editor\nExec=" +
                      editorExec.string() + " %f\nMimeType=text/plain;\n");
        defaults += "text/plain=fakeeditor.desktop\n";
    } else {
        WriteFile(browserExec_,
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedLog_.string() + "'\n");
        fs::permissions(browserExec_, fs::perms::owner_all);
        const bool html = kind == Kind::BrowserForHtml;
        const std::string mimeTypes =
            html ? "text/html;x-scheme-handler/https;" : "x-scheme-handler/https;";
        WriteFile(applications / "fakebrowser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" +
                      browserExec_.string() + " %u\nMimeType=" + mimeTypes + "\n");
        // The generic binary type has a handler too, which must not count for
        // an unknown extension.
        defaults += "x-scheme-handler/https=fakebrowser.desktop\n"
                    "application/octet-stream=fakebrowser.desktop\n";
        if (html) {
            defaults += "text/html=fakebrowser.desktop\n";
        }
    }
    WriteFile(root_ / "config" / "mimeapps.list", defaults);
    fs::create_directories(root_ / "config-dirs");

    const std::vector<fs::path> databases = SystemMimeDatabases();
    if (databases.empty()) {
        throw std::runtime_error("no shared MIME database (package shared-mime-info)");
    }
    std::string dataDirs;
    for (std::size_t i = 0; i < databases.size(); ++i) {
        const fs::path dir = root_ / ("system" + std::to_string(i));
        fs::create_directories(dir);
        fs::create_directory_symlink(databases[i], dir / "mime");
        dataDirs += (i ? ":" : "") + dir.string();
    }

    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
}

FakeBrowserWorld::~FakeBrowserWorld() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::vector<std::string> FakeBrowserWorld::OpenedAddresses() const {
    std::ifstream in(openedLog_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FakeBrowserWorld::WaitForOpenedCount(std::size_t count) const {
    // Long: the fake browser's start on a busy machine takes its time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<std::string> lines = OpenedAddresses();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = OpenedAddresses();
    }
    return lines;
}

} // namespace quillmere::testing
