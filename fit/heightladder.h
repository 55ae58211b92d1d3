#pragma once

// The picture heights a file may be made at, highest first: the common
// heights of the picture as shown. One list for every rule that lowers a
// picture (--scale auto, --shrink) and for the windows that offer them.

#include <array>

namespace quillmere::fit {

inline constexpr std::array<int, 9> kHeightLadder{2160, 1440, 1080, 720, 540, 480, 360, 240, 144};

} // namespace quillmere::fit
