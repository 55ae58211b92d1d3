#include "showinfolder.h"

#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>
#endif

namespace quillmere::platform {

namespace {

#ifdef _WIN32

// COM for the calling thread while it lives, unless the thread already has
// COM of another kind, which serves as well.
class ComScope {
public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};

struct ItemIdListDeleter {
    void operator()(ITEMIDLIST* list) const noexcept { ILFree(list); }
};

bool SelectInExplorer(const std::filesystem::path& file) {
    const ComScope com;
    const std::unique_ptr<ITEMIDLIST, ItemIdListDeleter> item(ILCreateFromPathW(file.c_str()));
    return item && SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
}

bool OpenFolder(const std::filesystem::path& folder) {
    // ShellExecute reports success as a value above 32.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

#else

struct GFreeDeleter {
    void operator()(gchar* text) const noexcept { g_free(text); }
};
struct GErrorDeleter {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GVariantDeleter {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using UniqueGString = std::unique_ptr<gchar, GFreeDeleter>;
using UniqueGError = std::unique_ptr<GError, GErrorDeleter>;
using UniqueConnection = std::unique_ptr<GDBusConnection, GObjectDeleter>;
using UniqueVariant = std::unique_ptr<GVariant, GVariantDeleter>;

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

// The file:// URI of an absolute path, every byte that a URI may not hold
// escaped; empty when GLib cannot make one.
std::string FileUri(const std::filesystem::path& path) {
    const UniqueGString uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

// Whether the session bus's address is known without starting a bus: GLib
// would otherwise launch one of its own on an X display (dbus-launch
// --autolaunch), which showing a file is no reason to do.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

// Asks the file manager to show the item; true once it answered without an
// error. The bus may start the file manager to answer.
bool AskFileManager(const std::string& uri, std::chrono::milliseconds timeout) {
    if (!SessionBusKnown()) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    GError* error = nullptr;
    // The process's shared connection, made on the first call; a local socket.
    const UniqueConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    const UniqueGError connectError(error);
    if (!bus) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    const char* uris[] = {uri.c_str(), nullptr};
    // The startup id is empty: there is no launch sequence of ours to end.
    GVariant* arguments = g_variant_new("(^ass)", uris, "");
    const UniqueVariant reply(g_dbus_connection_call_sync(
        bus.get(), kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems", arguments,
        nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(left.count()), nullptr, &error));
    const UniqueGError callError(error);
    return reply != nullptr;
}

bool OpenFolder(const std::filesystem::path& folder) {
    const std::string uri = FileUri(folder);
    if (uri.empty()) {
        return false;
    }
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) != FALSE;
    const UniqueGError ignored(error);
    return launched;
}

#endif

} // namespace

FolderShowing ShowInFolder(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    if (file.empty()) {
        return FolderShowing::Failed;
    }
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(file, error).lexically_normal();
    if (error) {
        return FolderShowing::Failed;
    }
#ifdef _WIN32
    (void)timeout; // the shell call returns once Explorer has the request
    if (SelectInExplorer(absolute)) {
        return FolderShowing::ShownInFileManager;
    }
#else
    const std::string uri = FileUri(absolute);
    if (!uri.empty() && AskFileManager(uri, timeout)) {
        return FolderShowing::ShownInFileManager;
    }
#endif
    return OpenFolder(absolute.parent_path()) ? FolderShowing::OpenedFolder : FolderShowing::Failed;
}

} // namespace quillmere::platform
