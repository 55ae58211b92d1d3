#pragma once

// Whether a budget leaves the picture in the worst band ("looks blocky or
// smeared"), told before anything is encoded, and what would lift it out:
// a lower height, a lower frame rate, a shorter cut, less or no audio. Pure.
// The figure is predicted from the bits each pixel gets; a figure measured
// on a sample of the source at the output's size takes its place when given.

#include "rational.h"

#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

// What the budget gives the picture.
struct PictureBudget {
    budget::Int128 videoBitsPerSecond = 0;
    int width = 0;
    int height = 0;
    budget::Rational framesPerSecond;
    budget::Rational seconds;              // of the picture
    budget::Int128 audioBitsPerSecond = 0; // every kept track together
    std::optional<double> measuredSsim;    // measured at this size and rate: used as it is
};

// The SSIM predicted from bits per pixel per frame at the output's size and
// its height, fitted to libx264 medium on testsrc2 and mandelbrot (the fit
// and its error: picturewarning.cpp).
[[nodiscard]] double PredictedSsim(double bitsPerPixel, int height);

// How 1 - SSIM falls with bits per pixel in that fit: as bpp^kErrorByBits.
// A figure measured at one rate is carried to another by it
// (heightchoice.h).
inline constexpr double kErrorByBits = -0.3662;

enum class PictureRemedy { LowerHeight, LowerFrameRate, ShorterCut, LessAudio, NoAudio };

struct PictureHelp {
    PictureRemedy remedy = PictureRemedy::LowerHeight;
    // What would be enough on its own, where one change alone lifts the
    // picture out of the worst band: a height, a frame rate or a cut's seconds.
    std::optional<budget::Rational> enough;

    friend bool operator==(const PictureHelp&, const PictureHelp&) = default;
};

struct PictureWarning {
    double ssim = 0; // predicted, or measured
    bool measured = false;
    budget::Rational bitsPerPixel;
    std::vector<PictureHelp> helps; // only those that apply, cheapest first
};

// A warning when the picture will fall in the worst band; nothing otherwise.
[[nodiscard]] std::optional<PictureWarning> WarnOfPicture(const PictureBudget& budget);

// "the picture will look blocky or smeared (0.001 bits per pixel per frame
// at 1280x720): a lower height (240 or less), a lower frame rate, a shorter
// cut or no audio would help"
[[nodiscard]] std::string WarningText(const PictureWarning& warning, int width, int height);

// After the job, from the figure measured on the made file: nothing unless
// it fell in the worst band. With the budget it was made at, only what
// applies to it is named.
[[nodiscard]] std::optional<std::string>
MadeWarningText(double ssim, const std::optional<PictureBudget>& budget = std::nullopt);

} // namespace quillmere::fit
