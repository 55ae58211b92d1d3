#pragma once

// ffmpeg's -progress output read as it arrives: blocks of key=value lines,
// each ended by progress=continue or progress=end. Only what a progress bar
// needs is kept; everything else, and any line that is not key=value, is
// passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::fit {

struct ProgressReport {
    std::int64_t outTimeMicroseconds = 0; // how far into the output ffmpeg has got
    std::optional<double> speed;          // times real time; absent while ffmpeg says N/A
    std::int64_t totalBytes = 0;          // written so far (0 for a pass to the null muxer)
    bool ended = false;                   // progress=end: the last report of this run
};

class ProgressReader {
public:
    // Feeds a piece of the output; true when it completed at least one block,
    // whose figures Latest() then holds.
    bool Feed(std::string_view piece);
    [[nodiscard]] const ProgressReport& Latest() const { return latest_; }

private:
    void TakeLine(std::string_view line);

    std::string partial_; // a line not yet ended; bounded
    ProgressReport pending_;
    ProgressReport latest_;
    bool completed_ = false;
};

} // namespace quillmere::fit
