#pragma once

// An MP4 file's packets as its own index states them (mp4index.h), checked
// against ffprobe's description of the same file, as the tally that reading
// every packet would give: the counts and bytes exactly, the spans from the
// samples' durations. Nothing, with the reason, where the two disagree or the
// index points past the end of the file: the caller reads the packets then.

#include "mp4index.h"
#include "packettally.h"
#include "probereading.h"

#include <cstdint>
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

} // namespace quillmere::fit
