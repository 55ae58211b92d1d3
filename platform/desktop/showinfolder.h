#pragma once

// "Show in folder": the user's file manager opened on the folder that holds a
// file, with the file selected where the file manager can do that.

#include <chrono>
#include <filesystem>

namespace quillmere::platform {

// Which way ShowInFolder went, so that the caller can tell the user.
enum class FolderShowing {
    ShownInFileManager, // the file manager was asked to show the file itself
    OpenedFolder,       // the containing folder was opened by its default handler
    Failed,             // neither could be done
};

// How long ShowInFolder waits for the file manager's answer at most.
inline constexpr std::chrono::milliseconds kShowInFolderTimeout{3000};

// Shows `file` (made absolute against the current folder first; it need not
// exist) in the file manager. On a freedesktop system it asks the session
// bus's org.freedesktop.FileManager1 to ShowItems the file's file:// URI,
// which may start the file manager; when there is no session bus, no such
// service, or it answers with an error or not within `timeout`, it opens
// the containing folder with the default handler of its type instead. On
// Windows the shell selects the file in an Explorer window, or failing that
// opens the folder. Returns once the request is handed over, after at most
// `timeout` of waiting for an answer; the handler it starts is not waited
// for. An empty path shows nothing and gives Failed.
[[nodiscard]] FolderShowing ShowInFolder(const std::filesystem::path& file,
                                         std::chrono::milliseconds timeout = kShowInFolderTimeout);

} // namespace quillmere::platform
