// Any arguments into quillmere-calc: the input's bytes split at NUL into
// words. The run must end in one of the documented exit statuses, with a
// message on stderr whenever it ends without an answer.

#include "calcprogram.h"
#include "outcome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::ostringstream out;
    std::ostringstream err;
    // No named-targets file: --target and --list-targets are refused with
    // status 3. No ffprobe or ffmpeg either: --from ends before any file is
    // read, and nothing is ever encoded or written.
    quillmere::cli::CalcSettings settings;
    settings.ffmpeg = "/nonexistent/ffmpeg";
    settings.ffprobe = "/nonexistent/ffprobe";
    const int status = quillmere::cli::RunCalc(arguments, out, err, settings);
    bool documented = false;
    for (const quillmere::cli::ExitStatusEntry& entry : quillmere::cli::ExitStatuses()) {
        documented |=
            entry.status == status && entry.outcome != quillmere::cli::Outcome::InternalFailure;
    }
    if (!documented) {
        std::abort();
    }
    if (status >= 2 && err.str().empty()) {
        std::abort();
    }
    return 0;
}
