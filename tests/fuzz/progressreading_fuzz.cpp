// Any bytes as ffmpeg's -progress output, fed whole and cut into pieces: the
// reader never crashes, and how the output is cut changes nothing it reports.

#include "progressreading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quillmere::fit::ProgressReader whole;
    whole.Feed(text);
    quillmere::fit::ProgressReader pieces;
    const std::size_t cut = size == 0 ? 1 : static_cast<std::size_t>(data[0]) % 13 + 1;
    for (std::size_t at = 0; at < size; at += cut) {
        pieces.Feed(text.substr(at, cut));
    }
    const quillmere::fit::ProgressReport& a = whole.Latest();
    const quillmere::fit::ProgressReport& b = pieces.Latest();
    if (a.outTimeMicroseconds != b.outTimeMicroseconds || a.totalBytes != b.totalBytes ||
        a.ended != b.ended || a.speed.has_value() != b.speed.has_value() ||
        a.outTimeMicroseconds < 0 || a.totalBytes < 0) {
        std::abort();
    }
    return 0;
}
