#pragma once

// A user's video file read with ffprobe, run as a separate program so that a
// fault in FFmpeg's readers never takes the front end with it, and so that
// nothing of FFmpeg is loaded by the programs that only calculate. It runs
// twice: once for the streams, the duration and the stated rates (JSON), then
// for a listing of every packet, counted as it is printed.

#include "sourcemedia.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

// The two command lines, as a user could repeat them. The file is given as
// "file:PATH", so that a name holding a colon or starting with "-" is still
// read as a local file.
[[nodiscard]] std::vector<std::string> DescribeCommand(const std::string& ffprobe,
                                                       const std::string& path);
[[nodiscard]] std::vector<std::string> PacketListingCommand(const std::string& ffprobe,
                                                            const std::string& path);

// The facts of the file at `path`, or why it cannot be used. `ffprobe` is the
// program to run: a name looked up on PATH, or a path.
[[nodiscard]] ProbeResult ProbeSource(const std::string& path,
                                      const std::string& ffprobe = "ffprobe");

} // namespace quillmere::fit
