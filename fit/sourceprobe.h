#pragma once

// A user's video file read with ffprobe, run as a separate program so that a
// fault in FFmpeg's readers never takes the front end with it, and so that
// nothing of FFmpeg is loaded by the programs that only calculate.
//
// Reading costs what the file's kind needs. An MP4 or QuickTime file states
// every sample's size and duration in its index (mp4index.h); a Matroska or
// WebM file states each block's track, time and frames in the block's header
// (mkvindex.h, a walk over the file that skips the frames, with its progress,
// and cancelled as a listing is). That index is read here and ffprobe only
// describes the streams, so a 1 GB camera file costs about what the
// description costs. Any other file, or one whose index cannot be used, is
// read whole by one ffprobe run that describes the streams and lists every
// packet (describedpackets.h); that run reports how far through the file it
// is and can be cancelled.
//
// Every run is bounded: ffprobe's description may not pass a size no real
// file needs, only the last part of its stderr is kept, and a run that makes
// no progress (no output, no CPU used) for a while is ended.

#include "sourcemedia.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

// ffprobe that neither writes nor uses the CPU for this long is taken to hang
// (a file on a network mount that stopped answering) and is ended.
inline constexpr std::chrono::milliseconds kProberStallAfter{60'000};
// A description longer than this (the packets aside) is refused: a real
// file's is a few kB, one with hundreds of chapters or tags a few MB.
inline constexpr std::size_t kMaxDescriptionBytes = std::size_t{64} << 20;
// Of ffprobe's stderr only the last part is kept: its verdict is its last line.
inline constexpr std::size_t kKeptProberErrorBytes = 64 * 1024;

enum class PacketReading {
    WhereNeeded, // the file's own index where it states the packets
    Always       // every packet read, whatever the file
};

struct ProbeOptions {
    // The program to run: a name looked up on PATH, or a path.
    std::string ffprobe = "ffprobe";
    // The share of the file read so far, from 0 to 1, while packets are read;
    // called on the caller's thread, at most once for each 0.1 %.
    std::function<void(double)> progress;
    // Asked often while ffprobe runs; true ends the run, and the read ends
    // with ProbeFailure::Cancelled.
    std::function<bool()> stop;
    std::chrono::milliseconds stallAfter = kProberStallAfter;
    std::size_t maxDescriptionBytes = kMaxDescriptionBytes;
    PacketReading packets = PacketReading::WhereNeeded;
};

// The command lines, as a user could repeat them. The file is given as
// "file:PATH", so that a name holding a colon or starting with "-" is still
// read as a local file.
[[nodiscard]] std::vector<std::string> DescribeCommand(const std::string& ffprobe,
                                                       const std::string& path);
// The description and every packet, in one run (compact JSON: a packet's
// entry on a line or two).
[[nodiscard]] std::vector<std::string> DescribedPacketsCommand(const std::string& ffprobe,
                                                               const std::string& path);
// The packets alone, as CSV lines for PacketTally.
[[nodiscard]] std::vector<std::string> PacketListingCommand(const std::string& ffprobe,
                                                            const std::string& path);

// The facts of the file at `path`, or why it cannot be used. Only a regular
// file is read: a pipe, a device or a socket is refused before any program
// opens it.
[[nodiscard]] ProbeResult ProbeSource(const std::string& path, const ProbeOptions& options);
[[nodiscard]] ProbeResult ProbeSource(const std::string& path,
                                      const std::string& ffprobe = "ffprobe");

} // namespace quillmere::fit
