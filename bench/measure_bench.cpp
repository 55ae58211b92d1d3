// The kept file's picture measure against the whole file's. A job reports
// the SSIM of pieces spread through the kept file (picturequality.h); this
// runs real jobs and measures each kept file again over every frame, by the
// engine's own command with its frame pick taken out (the same scaling back
// to the source's size, the same tone map), and times the job's measure
// against the job's wall time.
//
// The synthetic clips are 30 s to 120 s long (a measure's share of a job is
// overstated on short clips), made with lavfi as Motion JPEG with a stereo
// tone; a few cases are scaled down, so that the scaling back is measured
// too. --world DIR adds the world corpus (tests/world/make-world-corpus),
// made in DIR where a file is missing; its clips are a few seconds long.
//
// Usage: measure_bench [--quick] [--preset NAME] [--clip NAMES] [--corpus DIR]
//                      [--world DIR]
// --quick: one 10 s clip at one limit, for the test command. --corpus keeps
// the synthetic clips in DIR for the next run. The exit status is 1 when a
// job ends without a fitting file or a figure is missing.

#include "corpusoptions.h"
#include "fitjob.h"
#include "fitplan.h"
#include "picturequality.h"
#include "sourceprobe.h"
#include "worldcorpus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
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

// The share of a job's wall time its picture measure may take.
constexpr double kMostMeasureShare = 0.15;

struct Case {
    std::string clip;      // a synthetic clip's name, or "world-..."
    Rational bitsPerPixel; // per pixel and frame at the source's size, beside the audio
    int scaleHeight = 0;   // 0: the source's height
};

struct SyntheticClip {
    std::string name;
    std::string content; // testsrc2, mandelbrot, noise, still
    int height;
    int seconds;
};

const std::vector<SyntheticClip> kSynthetic{
    {"testsrc2-360p-60s", "testsrc2", 360, 60},     {"mandelbrot-360p-60s", "mandelbrot", 360, 60},
    {"noise-360p-60s", "noise", 360, 60},           {"still-360p-30s", "still", 360, 30},
    {"noise-360p-120s", "noise", 360, 120},         {"testsrc2-720p-30s", "testsrc2", 720, 30},
    {"mandelbrot-720p-60s", "mandelbrot", 720, 60}, {"noise-720p-30s", "noise", 720, 30},
    {"testsrc2-1080p-30s", "testsrc2", 1080, 30},   {"testsrc2-360p-10s", "testsrc2", 360, 10},
};

// Limits that put the kept files in every band: 0.005 is far below what a
// picture needs, 0.1 about enough for the detailed clips.
std::vector<Case> SyntheticCases() {
    const Rational low(5, 1000);
    const Rational mid(2, 100);
    const Rational high(1, 10);
    return {
        {"testsrc2-360p-60s", low},        {"testsrc2-360p-60s", mid},
        {"testsrc2-360p-60s", high},       {"mandelbrot-360p-60s", mid},
        {"mandelbrot-360p-60s", high},     {"noise-360p-60s", mid},
        {"noise-360p-60s", high},          {"still-360p-30s", low},
        {"noise-360p-120s", mid},          {"testsrc2-720p-30s", mid},
        {"testsrc2-720p-30s", low, 360},   {"mandelbrot-720p-60s", mid},
        {"mandelbrot-720p-60s", low, 480}, {"noise-720p-30s", mid},
        {"testsrc2-1080p-30s", mid},       {"testsrc2-1080p-30s", low, 540},
    };
}

std::vector<Case> WorldCases() {
    std::vector<Case> cases;
    for (const bench::WorldClip& clip : bench::WorldClips()) {
        cases.push_back({std::string(clip.name), Rational(3, 100)});
    }
    return cases;
}

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

std::string Graph(const SyntheticClip& clip) {
    const std::string picture = "size=" + std::to_string(clip.height * 16 / 9) + "x" +
                                std::to_string(clip.height) + ":rate=30";
    if (clip.content == "still") { // one frame of the pattern, held
        return "testsrc2=" + picture + ",trim=end_frame=1,loop=loop=-1:size=1,setpts=N/30/TB";
    }
    if (clip.content == "noise") { // new grain in every frame over the moving pattern
        return "testsrc2=" + picture + ",noise=alls=40:allf=t";
    }
    return clip.content + "=" + picture;
}

bool MakeClip(const SyntheticClip& clip, const fs::path& path) {
    if (fs::exists(path)) {
        return true;
    }
    const fs::path partial = path.string() + ".part-" + std::to_string(::getpid());
    // Motion JPEG at a high quality: a source far above every limit's rate.
    const platform::ChildRun made = platform::RunToEnd({"ffmpeg",
                                                        "-v",
                                                        "error",
                                                        "-nostdin",
                                                        "-y",
                                                        "-f",
                                                        "lavfi",
                                                        "-i",
                                                        Graph(clip),
                                                        "-f",
                                                        "lavfi",
                                                        "-i",
                                                        "sine=frequency=440:sample_rate=48000",
                                                        "-map",
                                                        "0:v",
                                                        "-map",
                                                        "1:a",
                                                        "-t",
                                                        std::to_string(clip.seconds),
                                                        "-c:v",
                                                        "mjpeg",
                                                        "-q:v",
                                                        "2",
                                                        "-pix_fmt",
                                                        "yuvj420p",
                                                        "-c:a",
                                                        "pcm_s16le",
                                                        "-ac",
                                                        "2",
                                                        "-threads",
                                                        "4",
                                                        "-f",
                                                        "matroska",
                                                        partial.string()});
    if (!made.exit.Succeeded()) {
        std::fprintf(stderr, "%s: %s\n", clip.name.c_str(),
                     made.started ? made.err.c_str() : made.startError.c_str());
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }
    fs::rename(partial, path);
    return true;
}

// The engine's measure over every frame: its command with the pick of
// pieces taken out of both sides' chains, nothing else changed. Empty when
// the command no longer has the shape this knows.
std::vector<std::string> WholeCommand(std::vector<std::string> command) {
    const auto graph = std::find(command.begin(), command.end(), "-lavfi");
    if (graph == command.end() || graph + 1 == command.end()) {
        return {};
    }
    const std::regex pick(",select='[^']*'");
    std::string& chain = *(graph + 1);
    const auto picks = std::distance(std::sregex_iterator(chain.begin(), chain.end(), pick),
                                     std::sregex_iterator());
    if (picks != 2) {
        return {};
    }
    chain = std::regex_replace(chain, pick, "");
    return command;
}

struct Outcome {
    bool fitted = false;
    std::string message;
    std::string picture; // the kept file's size, as the plan made it
    double bitsPerPixel = 0;
    std::optional<double> sampled; // as the job reports it
    std::optional<double> whole;
    double jobSeconds = 0;
    double measureSeconds = 0; // the job's own measure
    double wholeSeconds = 0;   // the measure over every frame, outside the job
};

Outcome RunCase(const fs::path& source, const fit::SourceMedia& media, const Case& entry,
                const std::string& preset, const fs::path& work) {
    Outcome outcome;
    fit::FitRequest request;
    request.source = source;
    request.output = work / "kept.mkv";
    request.container = budget::Container::Mkv;
    request.marginPercent = budget::kDefaultMarginPercent;
    request.encoderPreset = preset;
    request.replaceOutput = true;
    if (entry.scaleHeight > 0) {
        request.scaleHeight = entry.scaleHeight;
    }
    // The video's bits at the source's size, and each audio track at the
    // container's rate.
    const Rational seconds = media.durationSeconds;
    const Rational framesPerSecond = media.video.frames > 0 ? Rational(media.video.frames) / seconds
                                                            : media.video.averageFrameRate;
    const Rational videoBits = entry.bitsPerPixel * Rational(media.video.width) *
                               Rational(media.video.height) * framesPerSecond;
    const Rational audioBits = Rational(budget::FactsOf(request.container).audioBitsPerSecond) *
                               Rational(static_cast<Int128>(media.audio.size()));
    request.limitBytes = ((videoBits + audioBits) * seconds / Rational(8)).Floor();
    const auto planned = fit::PlanFit(request, media);
    if (!std::holds_alternative<fit::FitPlan>(planned)) {
        outcome.message = std::get<fit::PlanRefusal>(planned).message;
        return outcome;
    }
    const fit::FitPlan& plan = std::get<fit::FitPlan>(planned);
    outcome.picture =
        std::to_string(plan.picture.width) + "x" + std::to_string(plan.picture.height);
    outcome.bitsPerPixel = ToDouble(fit::BitsPerPixel(plan, plan.firstKbps));

    using Clock = std::chrono::steady_clock;
    fit::JobEvents events;
    const Clock::time_point start = Clock::now();
    Clock::time_point since = start;
    bool measuring = false;
    events.progress = [&](const fit::JobProgress& progress) {
        const bool now = progress.state == fit::JobState::MeasuringPicture;
        if (now != measuring) {
            if (measuring) {
                outcome.measureSeconds +=
                    std::chrono::duration<double>(Clock::now() - since).count();
            }
            since = Clock::now();
            measuring = now;
        }
    };
    fit::FitJob job(request, plan, events);
    job.Start();
    fit::RunFitJob(job, -1, {});
    outcome.jobSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const fit::JobResult& result = job.Result();
    outcome.fitted = result.end == fit::JobEnd::Fitted;
    outcome.message = result.message;
    outcome.sampled = result.pictureSsim;
    if (!outcome.fitted) {
        return outcome;
    }

    const std::vector<std::string> whole = WholeCommand(fit::SsimCommand(
        request.ffmpeg, request.source, request.output, plan.cutStartSeconds.value_or(Rational(0)),
        plan.videoSeconds, plan.colorFilters));
    if (whole.empty()) {
        outcome.message = "the engine's measure has no pick of pieces this bench can take out";
        return outcome;
    }
    const Clock::time_point wholeStart = Clock::now();
    const platform::ChildRun measured = platform::RunToEnd(whole);
    outcome.wholeSeconds = std::chrono::duration<double>(Clock::now() - wholeStart).count();
    outcome.whole = measured.exit.Succeeded() ? fit::ReadSsim(measured.err) : std::nullopt;
    if (!outcome.whole) {
        outcome.message = "the whole file's measure: " + measured.err.substr(0, 400);
    }
    std::error_code ignored;
    fs::remove(request.output, ignored);
    return outcome;
}

// The band's first word that differs: "close", "little", "visibly", "blocky".
std::string BandWord(double ssim) {
    const std::string_view words = fit::QualityWords(ssim);
    for (const char* word : {"close", "little", "visibly", "blocky"}) {
        if (words.find(word) != std::string_view::npos) {
            return word;
        }
    }
    return std::string(words);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<bench::CorpusOptions> options =
        bench::ReadCorpusOptions(argc, argv, "measure_bench");
    if (!options) {
        return 2;
    }
    const bool quick = options->quick;
    const std::string& preset = options->preset;
    const std::optional<fs::path>& corpus = options->corpus;
    const std::optional<fs::path>& world = options->world;
    std::vector<Case> cases =
        quick ? std::vector<Case>{{"testsrc2-360p-10s", Rational(2, 100)}} : SyntheticCases();
    if (world) {
        const std::vector<Case> more = WorldCases();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    std::erase_if(cases, [&](const Case& entry) { return !options->Named(entry.clip); });
    std::string corpusError;
    if (world && !bench::HaveWorldCorpus(
                     *world, [](const bench::WorldClip&) { return true; }, corpusError)) {
        std::fprintf(stderr, "%s\n", corpusError.c_str());
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "measure-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 2;
    }
    const fs::path work = pattern;
    const fs::path clips = corpus.value_or(work);
    fs::create_directories(clips);

    std::printf("preset %s; sampled: the job's figure; whole: every frame; share: the job's "
                "measure of its wall time\n\n",
                preset.c_str());
    std::printf("%-21s %4s %-9s %6s %7s %7s %7s  %-15s %6s %5s %6s %6s\n", "clip", "s", "kept",
                "bpp", "sampled", "whole", "error", "band", "job s", "meas", "share", "whole s");
    int failures = 0;
    int measured = 0;
    double sumError = 0;
    double sumAbsError = 0;
    double worstError = 0;
    std::string worstCase;
    std::vector<std::string> bandChanges;
    double worstShare = 0;
    std::string worstShareCase;
    int overShare = 0;
    int judged = 0;
    double sumShare = 0;
    for (const Case& entry : cases) {
        fs::path path;
        if (entry.clip.starts_with("world-")) {
            const auto& all = bench::WorldClips();
            const auto file = std::find_if(all.begin(), all.end(), [&](const bench::WorldClip& w) {
                return w.name == entry.clip;
            });
            path = *world / file->file;
        } else {
            const auto clip =
                std::find_if(kSynthetic.begin(), kSynthetic.end(),
                             [&](const SyntheticClip& c) { return c.name == entry.clip; });
            path = clips / (clip->name + ".mkv");
            if (!MakeClip(*clip, path)) {
                return 2;
            }
        }
        const fit::ProbeResult probed = fit::ProbeSource(path.string(), "ffprobe");
        if (!probed.HasValue()) {
            std::fprintf(stderr, "%s: %s\n", entry.clip.c_str(), probed.Error().message.c_str());
            ++failures;
            continue;
        }
        const Outcome outcome = RunCase(path, *probed, entry, preset, work);
        const std::string name =
            entry.clip + (entry.scaleHeight > 0 ? "@" + std::to_string(entry.scaleHeight) : "");
        if (!outcome.fitted || !outcome.sampled || !outcome.whole) {
            std::printf("%-21s %s\n", name.c_str(), outcome.message.c_str());
            std::fflush(stdout);
            ++failures;
            continue;
        }
        const double error = *outcome.sampled - *outcome.whole;
        const std::string sampledBand = BandWord(*outcome.sampled);
        const std::string wholeBand = BandWord(*outcome.whole);
        const std::string band =
            sampledBand == wholeBand ? sampledBand : sampledBand + "/" + wholeBand;
        const double share =
            outcome.jobSeconds > 0 ? outcome.measureSeconds / outcome.jobSeconds : 0;
        std::printf("%-21s %4.0f %-9s %6.4f %7.4f %7.4f %+7.4f  %-15s %6.1f %5.1f %5.1f%% %6.1f\n",
                    name.c_str(), ToDouble(probed->durationSeconds), outcome.picture.c_str(),
                    outcome.bitsPerPixel, *outcome.sampled, *outcome.whole, error, band.c_str(),
                    outcome.jobSeconds, outcome.measureSeconds, 100 * share, outcome.wholeSeconds);
        std::fflush(stdout);
        ++measured;
        sumError += error;
        sumAbsError += std::abs(error);
        if (std::abs(error) >= std::abs(worstError)) {
            worstError = error;
            worstCase = name;
        }
        if (sampledBand != wholeBand) {
            bandChanges.push_back(name + " (sampled " + sampledBand + ", whole " + wholeBand + ")");
        }
        // The world clips are a few seconds long: their share is listed, not judged.
        if (!entry.clip.starts_with("world-")) {
            ++judged;
            sumShare += share;
            overShare += share > kMostMeasureShare ? 1 : 0;
            if (share >= worstShare) {
                worstShare = share;
                worstShareCase = name;
            }
        }
    }
    if (measured > 0) {
        std::printf("\nsampled minus whole over %d cases: mean %+.4f, mean size %.4f, worst %+.4f "
                    "(%s)\n",
                    measured, sumError / measured, sumAbsError / measured, worstError,
                    worstCase.c_str());
        std::printf("another band than the whole file's: %zu case(s)\n", bandChanges.size());
        for (const std::string& change : bandChanges) {
            std::printf("  %s\n", change.c_str());
        }
        if (judged > 0) {
            std::printf("the measure's share of the job (synthetic clips): mean %.1f %%, worst "
                        "%.1f %% (%s); above %.0f %%: %d\n",
                        100 * sumShare / judged, 100 * worstShare, worstShareCase.c_str(),
                        100 * kMostMeasureShare, overShare);
        }
    }
    std::error_code ignored;
    if (corpus) {
        fs::remove(work / "kept.mkv", ignored);
        if (work != clips) {
            fs::remove_all(work, ignored);
        }
    } else {
        fs::remove_all(work, ignored);
    }
    return failures == 0 ? 0 : 1;
}
