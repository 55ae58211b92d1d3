#pragma once

// A file's packets as its own index states them, where its kind has one.
//
// An MP4 file's packets as its own index states them (mp4index.h), checked
// against ffprobe's description of the same file, as the tally that reading
// every packet would give: the counts and bytes exactly, the spans from the
// samples' durations. Nothing, with the reason, where the two disagree or the
// index points past the end of the file: the caller reads the packets then.

#include "mkvindex.h"
#include "mp4index.h"
#include "packettally.h"
#include "probereading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere::fit {

// `json` is ffprobe's description that `stated` was read from; `fileBytes`
// the file's size now.
[[nodiscard]] std::variant<PacketTally, std::string> TallyFromIndex(const Mp4Index& index,
                                                                    std::string_view json,
                                                                    const StatedSource& stated,
                                                                    std::int64_t fileBytes);

// A Matroska or WebM file's packets as its block headers state them
// (mkvindex.h), checked against ffprobe's description: each track must be
// ffprobe's stream of that place and kind, and any further stream an
// attachment (which holds no packet). Nothing, with the reason, otherwise.
[[nodiscard]] std::variant<PacketTally, std::string> TallyFromIndex(const MkvIndex& index,
                                                                    std::string_view json);

// The index of either kind.
using FileIndex = std::variant<Mp4Index, MkvIndex>;

struct IndexRead {
    std::optional<FileIndex> index; // nothing: the packets are to be read
    std::string why;                // why there is none, for a note
    bool stopped = false;           // `control.stop` ended the reading
};

// The index of the file at `path` whose first bytes are `head`, for an MP4
// or QuickTime file (its 'moov' box) or a Matroska or WebM file (its block
// headers, a walk through the whole file that reports its progress and can
// be stopped); nothing for any other kind.
[[nodiscard]] IndexRead ReadFileIndex(const std::string& path, std::string_view head,
                                      const MkvReadControl& control);

[[nodiscard]] std::variant<PacketTally, std::string> TallyFromIndex(const FileIndex& index,
                                                                    std::string_view json,
                                                                    const StatedSource& stated,
                                                                    std::int64_t fileBytes);

} // namespace quillmere::fit
