#pragma once

// "Which program opens files with this extension?" answered from the
// freedesktop MIME database and the default applications that GIO reads
// (mimeapps.list and .desktop files in the XDG directories). Not on Windows.

#ifndef _WIN32

#include <string>
#include <string_view>

namespace quillmere::platform {

// The command line of the application that opens files named with
// `extension` (".html"): of the default application for the extension's
// content type when that one is registered for the type itself, else of the
// first application registered for it. Empty when the extension maps to no
// known type, no application is registered for the type itself (one for a
// parent type, such as an editor of text/plain, does not count), or the
// application has no command line.
[[nodiscard]] std::string GioOpenCommand(std::string_view extension);

} // namespace quillmere::platform

#endif
