/*
 * Resolves an extension's open command through a Registry in two reads: the extension key's
 * default value names a file type, then ReadOpenCommand opens "<type>\shell\open\command" and
 * returns its default value.
 */
#include "findopencommand.h"

namespace quillmere::platform {

namespace {

// Appended to a key name; '\' separates key names in a Registry path.
constexpr std::string_view kOpenCommand = "\\shell\\open\\command";

std::string ReadOpenCommand(const Registry& registry, std::string_view owner) {
    std::string path(owner);
    path += kOpenCommand;
    const std::unique_ptr<RegistryKey> command = registry.OpenKey(path);
    // A missing command key gives empty text, as an empty default value does.
    return command ? command->ReadDefaultValue() : std::string();
}

} // namespace

std::string FindOpenCommand(const Registry& registry, std::string_view extension) {
    std::string fileType;
    {
        // Opened in its own block, so the key is closed before the second lookup. ".html" naming
        // "htmlfile" leads to "htmlfile\shell\open\command".
        const std::unique_ptr<RegistryKey> extensionKey = registry.OpenKey(extension);
        if (!extensionKey) {
            return {};
        }
        fileType = extensionKey->ReadDefaultValue();
    }
    // No fallback to the extension's own command once it names a file type.
    return ReadOpenCommand(registry, fileType.empty() ? extension : std::string_view(fileType));
}

} // namespace quillmere::platform
