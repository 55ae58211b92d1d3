#include "gioopencommand.h"

#ifndef _WIN32

#include <gio/gio.h>

#include <memory>

namespace quillmere::platform {

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const noexcept { g_free(text); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using UniqueGString = std::unique_ptr<gchar, GFreeDeleter>;
using UniqueAppInfo = std::unique_ptr<GAppInfo, GObjectDeleter>;

} // namespace

std::string GioOpenCommand(std::string_view extension) {
    // The type comes from the name alone; no file is read.
    const std::string fileName = "file" + std::string(extension);
    const UniqueGString contentType(g_content_type_guess(fileName.c_str(), nullptr, 0, nullptr));
    // An unknown extension guesses as the generic binary type, whose handler
    // (if any) says nothing about this extension.
    if (!contentType || g_content_type_is_unknown(contentType.get())) {
        return {};
    }
    const UniqueAppInfo app(g_app_info_get_default_for_type(contentType.get(), FALSE));
    if (!app) {
        return {};
    }
    // Owned by the application object.
    const char* commandLine = g_app_info_get_commandline(app.get());
    return commandLine ? std::string(commandLine) : std::string();
}

} // namespace quillmere::platform

#endif
