#pragma once

// Opening a web address in the user's browser.

#include <string>
#include <string_view>

namespace quillmere::platform {

// `address` as an absolute URI: unchanged when it starts with a scheme
// ("https:", "mailto:"), otherwise with "https://" in front, since a bare
// host name ("www.example.com") would be read as a file path by the system's
// opener. A single letter before the colon is a drive ("C:\..."), and digits
// after it a port ("localhost:8080"): neither is a scheme. Empty stays empty.
[[nodiscard]] std::string WithWebScheme(std::string_view address);

// Hands WithWebScheme(address) to the system's handler for its scheme and
// returns without waiting for it; the outcome is not reported. The address
// goes to the handler as one argument, never through a shell or a command
// string. An empty address opens nothing.
void OpenInBrowser(std::string_view address);

} // namespace quillmere::platform
