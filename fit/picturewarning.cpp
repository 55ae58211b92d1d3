#include "picturewarning.h"

#include "picturequality.h"
#include "shrinkladder.h"

#include <algorithm>
#include <cmath>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// 1 - SSIM = exp(kA) x bpp^kB x (height / 720)^kC, least squares in logs
// over libx264 medium one-pass encodes of 10 s of testsrc2 and mandelbrot
// from 1280x720 at 30 frames/s, made at 720, 360 and 144 lines and measured
// against the source at its size, bits per pixel counted from the bytes
// made: 30 encodes from 0.001 to 0.05 asked, and the band sweep's 10 at 720
// lines (0.002 to 0.15). RMS error 0.028, worst 0.054; the content is most
// of it (testsrc2 comes out up to 0.034 above the fit, mandelbrot up to
// 0.054 below), and 3 of the 40 fall on the other side of 0.88.
constexpr double kA = -4.118;
constexpr double kB = kErrorByBits;
constexpr double kC = -0.4626;

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

double BitsPerPixelAt(double videoBitsPerSecond, double width, double height, double rate) {
    const double pixels = width * height * rate;
    return pixels > 0 ? videoBitsPerSecond / pixels : 0;
}

bool Watchable(double bitsPerPixel, int height) {
    return PredictedSsim(bitsPerPixel, height) >= kBlockyBelowSsim;
}

std::string HelpText(const PictureHelp& help) {
    const auto enough = [&](const std::string& unit) {
        return help.enough
                   ? " (" + budget::ToDecimalString(help.enough->Floor()) + unit + " or less)"
                   : std::string();
    };
    switch (help.remedy) {
    case PictureRemedy::LowerHeight:
        return "a lower height" + enough("");
    case PictureRemedy::LowerFrameRate:
        return "a lower frame rate" + enough(" frames/s");
    case PictureRemedy::ShorterCut:
        return "a shorter cut" + enough(" s");
    case PictureRemedy::LessAudio:
        return "less or no audio";
    case PictureRemedy::NoAudio:
        return "no audio";
    }
    return "";
}

std::string HelpsText(const std::vector<PictureHelp>& helps) {
    if (helps.empty()) {
        return "only a larger limit would help";
    }
    std::string text;
    for (std::size_t i = 0; i < helps.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == helps.size() ? " or " : ", ") + HelpText(helps[i]);
    }
    return text + " would help";
}

std::string SsimText(double ssim) {
    return budget::ToFixedString(Rational(static_cast<Int128>(std::llround(ssim * 1000)), 1000), 3);
}

} // namespace

double PredictedSsim(double bitsPerPixel, int height) {
    if (!(bitsPerPixel > 0) || height <= 0) {
        return 0;
    }
    const double loss = std::exp(kA + kB * std::log(bitsPerPixel) + kC * std::log(height / 720.0));
    return std::clamp(1 - loss, 0.0, 1.0);
}

std::optional<PictureWarning> WarnOfPicture(const PictureBudget& budget) {
    if (budget.width <= 0 || budget.height <= 0 || budget.framesPerSecond <= Rational(0)) {
        return std::nullopt;
    }
    const double video = static_cast<double>(budget.videoBitsPerSecond);
    const double audio = static_cast<double>(budget.audioBitsPerSecond);
    const double width = budget.width;
    const double height = budget.height;
    const double rate = ToDouble(budget.framesPerSecond);
    const double bitsPerPixel = BitsPerPixelAt(video, width, height, rate);
    PictureWarning warning;
    warning.measured = budget.measuredSsim.has_value();
    warning.ssim = budget.measuredSsim.value_or(PredictedSsim(bitsPerPixel, budget.height));
    if (warning.ssim >= kBlockyBelowSsim) {
        return std::nullopt;
    }
    warning.bitsPerPixel =
        Rational(budget.videoBitsPerSecond) /
        (Rational(budget.width) * Rational(budget.height) * budget.framesPerSecond);

    // A lower height: the first step of the ladder that is enough alone.
    for (const int step : kLadderHeights) {
        if (step >= budget.height) {
            continue;
        }
        if (warning.helps.empty()) {
            warning.helps.push_back({PictureRemedy::LowerHeight, std::nullopt});
        }
        if (Watchable(BitsPerPixelAt(video, width * step / height, step, rate), step)) {
            warning.helps.back().enough = Rational(step);
            break;
        }
    }
    // A lower frame rate, likewise.
    if (Rational(kLadderFrameRates.back()) < budget.framesPerSecond) {
        PictureHelp help{PictureRemedy::LowerFrameRate, std::nullopt};
        for (const int step : kLadderFrameRates) {
            if (Rational(step) < budget.framesPerSecond &&
                Watchable(BitsPerPixelAt(video, width, height, step), budget.height)) {
                help.enough = Rational(step);
                break;
            }
        }
        warning.helps.push_back(help);
    }
    // A shorter cut: the same bytes over fewer seconds, the audio's shrinking with them.
    const double seconds = ToDouble(budget.seconds);
    if (seconds > 1) {
        PictureHelp help{PictureRemedy::ShorterCut, std::nullopt};
        // The bits per pixel where the worst band ends, found by halving.
        double low = bitsPerPixel;
        double high = 1;
        for (int i = 0; i < 60; ++i) {
            const double middle = (low + high) / 2;
            (Watchable(middle, budget.height) ? high : low) = middle;
        }
        const double enough = (video + audio) * seconds / (high * width * height * rate + audio);
        if (enough >= 1) {
            help.enough = Rational(static_cast<Int128>(std::floor(enough)));
        }
        warning.helps.push_back(help);
    }
    if (budget.audioBitsPerSecond > 0) {
        warning.helps.push_back(
            {Watchable(BitsPerPixelAt(video + audio, width, height, rate), budget.height)
                 ? PictureRemedy::NoAudio
                 : PictureRemedy::LessAudio,
             std::nullopt});
    }
    if (warning.measured) {
        // The prediction that says what would be enough disagrees with the
        // measure: name the helps without figures.
        for (PictureHelp& help : warning.helps) {
            help.enough.reset();
        }
    }
    return warning;
}

std::string WarningText(const PictureWarning& warning, int width, int height) {
    return "the picture will look blocky or smeared (" +
           std::string(warning.measured ? "SSIM " : "SSIM about ") + SsimText(warning.ssim) +
           " at " + budget::ToRoundedString(warning.bitsPerPixel, 4) +
           " bits per pixel per frame, " + std::to_string(width) + "x" + std::to_string(height) +
           "): " + HelpsText(warning.helps);
}

std::optional<std::string> MadeWarningText(double ssim,
                                           const std::optional<PictureBudget>& budget) {
    if (ssim >= kBlockyBelowSsim) {
        return std::nullopt;
    }
    std::string helps = "a lower height, a lower frame rate, a shorter cut or less audio would "
                        "help";
    if (budget) {
        PictureBudget made = *budget;
        made.measuredSsim = ssim;
        if (const std::optional<PictureWarning> warning = WarnOfPicture(made)) {
            helps = HelpsText(warning->helps);
        }
    }
    return "the picture looks blocky or smeared (SSIM " + SsimText(ssim) + "): " + helps;
}

} // namespace quillmere::fit
