#pragma once

// "Which program opens files with this extension?" answered from the
// freedesktop MIME database and the default applications that GIO reads
// (mimeapps.list and .desktop files in the XDG directories). Not on Windows.

#ifndef _WIN32

#include <string>
#include <string_view>

namespace quillmere::platform {

// The command line of the default application for the content type of a
// file named with `extension` (".html"), or empty text when the extension
// maps to no known type, the type has no application, or the application
// has no command line.
[[nodiscard]] std::string GioOpenCommand(std::string_view extension);

} // namespace quillmere::platform

#endif
