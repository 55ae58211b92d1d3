// --scale auto against the two fixed rules it replaces, over synthetic
// clips at small limits: per clip and limit, one real job with the height
// chosen by sample encodes, one at the source's own height, and one at the
// highest height of the ladder that gets at least 0.07 bits per pixel and
// frame. Each is judged by the SSIM of the kept file against its source
// (picturequality.h), and the auto job's sampling is timed against its whole.
// --world DIR adds the world corpus (tests/world/make-world-corpus, made in
// DIR where a file is missing) at one small limit, each clip with its sound.
//
// Usage: scale_bench [--quick] [--preset NAME] [--clip NAMES] [--corpus DIR]
//                    [--world DIR]
// --quick: two clips, one limit. --corpus keeps the clips in DIR for the next
// run. The exit status is 1 when a job ends without a fitting file.

#include "corpusoptions.h"
#include "fitjob.h"
#include "fitplan.h"
#include "heightchoice.h"
#include "heightladder.h"
#include "sourceprobe.h"
#include "worldcorpus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bench = quillmere::bench;
namespace budget = quillmere::budget;
namespace fit = quillmere::fit;
namespace platform = quillmere::platform;
using budget::Int128;
using budget::Rational;

constexpr int kSeconds = 8;
// The fixed ladder's rule: the highest height at which each pixel gets this much.
const Rational kLadderBitsPerPixel{7, 100};

struct Clip {
    std::string name;
    std::string lavfi; // without size and rate
    int width;
    int height;
    int rate;
};

const std::vector<Clip> kClips{
    {"testsrc2-720", "testsrc2", 1280, 720, 30},
    {"mandelbrot-720", "mandelbrot", 1280, 720, 30},
    {"grain-720", "testsrc2", 1280, 720, 30}, // with temporal noise, below
    {"mandelbrot-1080", "mandelbrot", 1920, 1080, 30},
    {"testsrc2-1080-60", "testsrc2", 1920, 1080, 60},
    {"mandelbrot-360", "mandelbrot", 640, 360, 30},
};
// Limits as bits per pixel and frame at the source's size: the public tool's
// 50,000 B for 10 s of 720p is about 0.0015.
const std::vector<Rational> kLimits{Rational(2, 1000), Rational(1, 100), Rational(3, 100)};

// The world corpus's clips are each made into Matroska (which holds every
// track they have) at the middle limit, beside its audio at the container's
// rate.
const Rational kWorldLimit = kLimits[1];

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

bool MakeClip(const Clip& clip, const fs::path& path) {
    if (fs::exists(path)) {
        return true;
    }
    std::string source = clip.lavfi + "=size=" + std::to_string(clip.width) + "x" +
                         std::to_string(clip.height) + ":rate=" + std::to_string(clip.rate);
    if (clip.name.starts_with("grain")) {
        source += ",noise=alls=12:allf=t";
    }
    // Motion JPEG at a high quality: a source far above every limit's rate.
    const platform::ChildRun made = platform::RunToEnd(
        {"nice", "-n",         "10",    "ffmpeg", "-v",       "error",    "-nostdin",
         "-y",   "-f",         "lavfi", "-i",     source,     "-t",       std::to_string(kSeconds),
         "-c:v", "mjpeg",      "-q:v",  "2",      "-pix_fmt", "yuvj420p", "-threads",
         "4",    path.string()});
    if (!made.exit.Succeeded()) {
        std::fprintf(stderr, "%s: %s\n", clip.name.c_str(), made.err.c_str());
    }
    return made.exit.Succeeded();
}

struct Outcome {
    bool fitted = false;
    std::optional<double> ssim;
    std::string picture;      // "WxH at R fps"
    bool atSourceSize = true; // the source's own height and rate
    double seconds = 0;
    double samplingSeconds = 0;
    int samples = 0;
};

Outcome RunJob(const fit::FitRequest& request, const fit::FitPlan& plan) {
    Outcome outcome;
    fit::JobEvents events;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point since = start;
    bool sampling = false;
    events.progress = [&](const fit::JobProgress& progress) {
        const bool now = progress.state == fit::JobState::SamplingPicture ||
                         progress.state == fit::JobState::MeasuringSample;
        if (now != sampling) {
            if (sampling) {
                outcome.samplingSeconds +=
                    std::chrono::duration<double>(Clock::now() - since).count();
            }
            since = Clock::now();
            sampling = now;
        }
    };
    fit::FitJob job(request, plan, events);
    job.Start();
    fit::RunFitJob(job, -1, {});
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const fit::JobResult& result = job.Result();
    outcome.fitted = result.end == fit::JobEnd::Fitted;
    if (!outcome.fitted) {
        std::fprintf(stderr, "  job ended: %s\n", result.message.c_str());
    }
    outcome.ssim = result.pictureSsim;
    for (const fit::HeightCandidate& candidate : result.heightCandidates) {
        outcome.samples += candidate.ssim || candidate.sampleFailed ? 1 : 0;
    }
    if (result.heightChoice) {
        const fit::HeightCandidate& chosen = result.heightCandidates[result.heightChoice->chosen];
        outcome.picture = fit::CandidateText(chosen);
        outcome.atSourceSize = chosen.sourceHeight && !chosen.halvedRate;
    }
    std::error_code ignored;
    fs::remove(request.output, ignored);
    return outcome;
}

std::string Figure(const std::optional<double>& ssim) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", ssim.value_or(0));
    return ssim ? text : "-";
}

// The sums over the cases compared.
struct Totals {
    int failures = 0;
    int compared = 0;
    int notWorse = 0;
    int differing = 0;
    double sumAuto = 0;
    double sumLadder = 0;
    double sumSource = 0;
    double sampling = 0;
    double whole = 0;
};

// One case: the auto job, the source's height and the ladder's, at
// `limitBytes`; printed as a row and added to `totals`.
void Compare(const std::string& name, const fs::path& path, const fit::SourceMedia& media,
             budget::Container container, Int128 limitBytes, const std::string& preset,
             const fs::path& work, Totals& totals) {
    fit::FitRequest request;
    request.source = path;
    request.output = work / ("made" + std::string(budget::FactsOf(container).extensions.front()));
    request.container = container;
    request.limitBytes = limitBytes;
    request.marginPercent = budget::kDefaultMarginPercent;
    request.encoderPreset = preset;
    request.replaceOutput = true;
    request.scaleAuto = true;
    const auto planned = fit::PlanFit(request, media);
    if (!std::holds_alternative<fit::FitPlan>(planned)) {
        std::printf("%-17s %s\n", name.c_str(),
                    std::get<fit::PlanRefusal>(planned).message.c_str());
        std::fflush(stdout);
        ++totals.failures;
        return;
    }
    const fit::FitPlan autoPlan = std::get<fit::FitPlan>(planned);
    const Outcome chosen = RunJob(request, autoPlan);

    fit::FitRequest own = request;
    own.scaleAuto = false;
    const fit::FitPlan ownPlan = std::get<fit::FitPlan>(fit::PlanFit(own, media));
    const Outcome source = RunJob(own, ownPlan);

    // The picture's own height as shown, and the highest height with enough
    // bits by the fixed rule, at the source's rate.
    int shownHeight = ownPlan.picture.height;
    for (const fit::HeightCandidate& candidate : autoPlan.heightCandidates) {
        if (candidate.sourceHeight) {
            shownHeight = candidate.height;
        }
    }
    int ladderHeight = fit::kHeightLadder.back();
    for (const fit::HeightCandidate& candidate : autoPlan.heightCandidates) {
        if (!candidate.halvedRate && candidate.bitsPerPixel >= kLadderBitsPerPixel) {
            ladderHeight = candidate.height;
            break;
        }
    }
    fit::FitRequest ladder = own;
    if (ladderHeight < shownHeight) {
        ladder.scaleHeight = ladderHeight;
    }
    const Outcome fixed = ladderHeight < shownHeight
                              ? RunJob(ladder, std::get<fit::FitPlan>(fit::PlanFit(ladder, media)))
                              : source;

    totals.failures += chosen.fitted && source.fitted && fixed.fitted ? 0 : 1;
    const std::string picture = chosen.picture.empty() ? std::string("(source)") : chosen.picture;
    char sampled[32];
    std::snprintf(sampled, sizeof sampled, "%d, %2.0f %%", chosen.samples,
                  chosen.seconds > 0 ? 100 * chosen.samplingSeconds / chosen.seconds : 0);
    std::printf("%-17s %6.4f  %-23s %6s %6s %6s  %-6d %s\n", name.c_str(),
                ToDouble(fit::BitsPerPixel(ownPlan, ownPlan.firstKbps)), picture.c_str(),
                Figure(chosen.ssim).c_str(), Figure(source.ssim).c_str(),
                Figure(fixed.ssim).c_str(), std::min(ladderHeight, shownHeight), sampled);
    std::fflush(stdout);
    if (chosen.ssim && source.ssim && fixed.ssim) {
        ++totals.compared;
        totals.sumAuto += *chosen.ssim;
        totals.sumSource += *source.ssim;
        totals.sumLadder += *fixed.ssim;
        if (!chosen.atSourceSize) {
            ++totals.differing;
            totals.notWorse += *chosen.ssim >= *source.ssim ? 1 : 0;
        }
    }
    totals.sampling += chosen.samplingSeconds;
    totals.whole += chosen.seconds;
}

void PrintTotals(const char* corpus, const Totals& totals) {
    if (totals.compared == 0) {
        return;
    }
    std::printf("\n%s: mean SSIM over %d cases: auto %.4f, source height %.4f, 0.07 ladder "
                "%.4f\n",
                corpus, totals.compared, totals.sumAuto / totals.compared,
                totals.sumSource / totals.compared, totals.sumLadder / totals.compared);
    std::printf("auto chose another size than the source's in %d cases; at least the source "
                "height's SSIM in %d of them\n",
                totals.differing, totals.notWorse);
    std::printf("sampling took %.0f %% of the auto jobs' wall time (%.0f s of %.0f s)\n",
                totals.whole > 0 ? 100 * totals.sampling / totals.whole : 0, totals.sampling,
                totals.whole);
    std::printf("aims: auto >= source height where they differ: %s; auto above the "
                "ladder on the mean: %s\n",
                totals.notWorse == totals.differing ? "met" : "NOT met",
                totals.sumAuto > totals.sumLadder ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::CorpusOptions> options =
        bench::ReadCorpusOptions(argc, argv, "scale_bench");
    if (!options) {
        return 2;
    }
    const bool quick = options->quick;
    const std::string& preset = options->preset;
    const std::optional<fs::path>& corpus = options->corpus;
    const std::optional<fs::path>& world = options->world;
    const auto named = [&](std::string_view name) { return options->Named(name); };
    std::string error;
    if (world &&
        !bench::HaveWorldCorpus(
            *world, [&](const bench::WorldClip& clip) { return named(clip.name); }, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "scale-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 2;
    }
    const fs::path work = pattern;
    const fs::path clips = corpus.value_or(work);
    fs::create_directories(clips);

    // SSIM of the kept file for each rule; the ladder's height; the auto
    // job's samples and their share of its wall time.
    std::printf("%-17s %6s  %-23s %6s %6s %6s  %-6s %s\n", "clip", "bpp", "auto chose", "auto",
                "source", "ladder", "ladder", "samples, time");
    Totals synthetic;
    for (std::size_t c = 0; c < kClips.size(); ++c) {
        const Clip& clip = kClips[c];
        if (quick ? c != 1 && c != 3 : !named(clip.name)) {
            continue;
        }
        const fs::path path = clips / (clip.name + ".mkv");
        if (!MakeClip(clip, path)) {
            return 2;
        }
        const fit::ProbeResult probed = fit::ProbeSource(path.string(), "ffprobe");
        if (!probed.HasValue()) {
            std::fprintf(stderr, "%s: %s\n", clip.name.c_str(), probed.Error().message.c_str());
            return 2;
        }
        for (std::size_t l = 0; l < kLimits.size(); ++l) {
            if (quick && l != 1) {
                continue;
            }
            const Rational pixels = Rational(clip.width) * Rational(clip.height) *
                                    Rational(clip.rate) * Rational(kSeconds);
            Compare(clip.name, path, *probed, budget::Container::Mp4,
                    (kLimits[l] * pixels / Rational(8) * Rational(103, 100)).Ceil(), preset, work,
                    synthetic);
        }
    }
    PrintTotals("synthetic", synthetic);

    Totals worldTotals;
    for (const bench::WorldClip& clip : bench::WorldClips()) {
        const std::string name(clip.name);
        if (!world || !named(name)) {
            continue;
        }
        const fs::path path = *world / clip.file;
        const fit::ProbeResult probed = fit::ProbeSource(path.string(), "ffprobe");
        if (!probed.HasValue()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), probed.Error().message.c_str());
            ++worldTotals.failures;
            continue;
        }
        // The video at the limit's bits per pixel at the source's stored
        // size, and each audio track at the container's rate.
        const fit::SourceMedia& media = *probed;
        const Rational framesPerSecond = media.video.frames > 0
                                             ? Rational(media.video.frames) / media.durationSeconds
                                             : media.video.averageFrameRate;
        const Rational videoBits = kWorldLimit * Rational(media.video.width) *
                                   Rational(media.video.height) * framesPerSecond;
        const Rational audioBits =
            Rational(budget::FactsOf(budget::Container::Mkv).audioBitsPerSecond) *
            Rational(static_cast<Int128>(media.audio.size()));
        Compare(name, path, media, budget::Container::Mkv,
                ((videoBits + audioBits) * media.durationSeconds / Rational(8)).Ceil(), preset,
                work, worldTotals);
    }
    PrintTotals("world", worldTotals);

    std::error_code ignored;
    if (!corpus) {
        fs::remove_all(work, ignored);
    } else if (work != clips) {
        fs::remove_all(work, ignored);
    }
    return synthetic.failures + worldTotals.failures == 0 ? 0 : 1;
}
