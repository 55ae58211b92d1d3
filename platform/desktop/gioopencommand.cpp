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
struct AppListDeleter {
    void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};
using UniqueGString = std::unique_ptr<gchar, GFreeDeleter>;
using UniqueAppInfo = std::unique_ptr<GAppInfo, GObjectDeleter>;
using UniqueAppList = std::unique_ptr<GList, AppListDeleter>;

std::string CommandLineOf(GAppInfo* app) {
    // Owned by the application object.
    const char* commandLine = g_app_info_get_commandline(app);
    return commandLine ? std::string(commandLine) : std::string();
}

// Whether the application's desktop entry names the type among its MimeType.
bool Declares(GAppInfo* app, const char* contentType) {
    const char** types = g_app_info_get_supported_types(app); // owned by the app
    for (; types != nullptr && *types != nullptr; ++types) {
        if (g_content_type_equals(*types, contentType)) {
            return true;
        }
    }
    return false;
}

// Whether the list of applications holds `app` (GIO's recommended ones for a
// type: added associations, and the MIME caches of desktop entries).
bool Contains(GList* apps, GAppInfo* app) {
    for (GList* entry = apps; entry != nullptr; entry = entry->next) {
        if (g_app_info_equal(static_cast<GAppInfo*>(entry->data), app)) {
            return true;
        }
    }
    return false;
}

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
    // Only an application registered for the type itself counts: GIO's
    // default may be inherited from a parent type (an editor of text/plain
    // for text/html), and that is no program for this extension.
    const UniqueAppInfo chosen(g_app_info_get_default_for_type(contentType.get(), FALSE));
    const UniqueAppList own(g_app_info_get_recommended_for_type(contentType.get()));
    if (chosen &&
        (Declares(chosen.get(), contentType.get()) || Contains(own.get(), chosen.get()))) {
        return CommandLineOf(chosen.get());
    }
    // The default is inherited (or there is none): the type's first own one.
    return own ? CommandLineOf(static_cast<GAppInfo*>(own->data)) : std::string();
}

} // namespace quillmere::platform

#endif
