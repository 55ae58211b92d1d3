// The make-it-fit engine over a corpus of synthetic clips. Each case is one
// real job (audio pass, first pass, tries), timed, and judged on the file it
// keeps. The clips are made with ffmpeg's lavfi sources, 640x360 at 30 fps
// with a stereo sine tone, stored as Motion JPEG with PCM audio so that every
// source is larger than its limits and its own video rate is above every
// first try's (no source ceiling applies).
//
// It prints every case, then per container how often the first try fits, the
// tries until one fits and how full the kept file is, the encoder's miss on
// the first try, and what other margins would have given on the same tries.
//
// Usage: fit_bench [--quick] [--clip NAMES] [--seconds LIST] [--container NAMES]
//                  [--limit LIST] [--margin PERCENT] [--preset NAME] [--corpus DIR]
// Lists are comma-separated. A limit is bits per pixel per frame (0.1) or a
// named target ("discord"), which is used only where its bits per pixel are
// at most 1. --corpus keeps the clips in DIR and reuses them on the next run.
// The exit status is 1 when a case ends without a fitting file, or with a
// kept file over its limit.

#include "fitjob.h"
#include "fitplan.h"
#include "packettally.h"
#include "quantityparsing.h"
#include "ratestep.h"
#include "sourceprobe.h"
#include "targetpresets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace budget = quillmere::budget;
namespace fit = quillmere::fit;
namespace platform = quillmere::platform;
using budget::Container;
using budget::Int128;
using budget::Rational;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFramesPerSecond = 30;
constexpr std::string_view kPreset = "veryfast";
// A first try whose video packets came out below half the planned video
// bytes is one the encoder saturates: it has no use for more bits (a still
// picture), so the file cannot fill its limit at any rate. A rate control
// that merely undershoots (VP9's, by up to about 5 % here) stays well above it.
constexpr double kSaturatedBelow = 0.50;
// The aims with the default margin.
constexpr double kAimFirstFitShare = 19.0 / 20.0;
constexpr double kAimMeanFill = 0.97;

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
}

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string PercentText(double share) {
    return Format("%.2f %%", share * 100.0);
}

std::string SignedPercentText(double share) {
    return Format("%+.2f %%", share * 100.0);
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            items.push_back(text.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return items;
}

// A folder of our own under the temporary directory, removed with everything
// in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "fit_bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw fs::filesystem_error("no temporary folder",
                                       std::error_code(errno, std::generic_category()));
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct Clip {
    std::string name;
    std::string graph;                 // lavfi
    std::optional<fs::path> file = {}; // a file of its own (--world), used as it is
};

std::vector<Clip> AllClips() {
    const std::string rate = std::to_string(kFramesPerSecond);
    const std::string picture =
        "size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=" + rate;
    return {
        // One frame of the pattern, held: nothing moves.
        {"still",
         "testsrc2=" + picture + ",trim=end_frame=1,loop=loop=-1:size=1,setpts=N/" + rate + "/TB"},
        {"testsrc2", "testsrc2=" + picture},
        {"mandelbrot", "mandelbrot=" + picture},
        // New grain in every frame over the moving pattern.
        {"noise", "testsrc2=" + picture + ",noise=alls=40:allf=t"},
    };
}

struct ContainerChoice {
    Container container;
    std::string label; // as printed
    std::string extension;
};

const std::vector<ContainerChoice>& AllContainers() {
    static const std::vector<ContainerChoice> containers = [] {
        std::vector<ContainerChoice> all;
        for (const budget::ContainerFacts& facts : budget::Containers()) {
            all.push_back({facts.container, std::string(budget::ModelOf(facts.container).name),
                           std::string(facts.extensions.front())});
        }
        return all;
    }();
    return containers;
}

// A limit as asked: bits per pixel per frame for the video beside the audio
// at its asked rate, or a named target's bytes.
struct LimitChoice {
    std::string name;
    std::optional<Rational> bitsPerPixel;
    Int128 bytes = 0;
};

struct Options {
    std::vector<Clip> clips;
    std::vector<int> seconds{10, 40};
    std::vector<ContainerChoice> containers;
    std::vector<LimitChoice> limits;
    Rational marginPercent = budget::kDefaultMarginPercent;
    std::string preset{kPreset};
    std::optional<fs::path> corpus;
    bool help = false;
};

Int128 AudioBitsPerSecondFor(Container container) {
    // As the command line asks when the user names no rate.
    return budget::FactsOf(container).audioBitsPerSecond;
}

// The limit's bytes for a clip, when it applies to the clip's duration.
std::optional<Int128> LimitBytesFor(const LimitChoice& limit, int seconds, Container container) {
    const Rational pixelsPerSecond = Rational(kWidth * kHeight * kFramesPerSecond);
    if (limit.bitsPerPixel) {
        const Rational bits =
            (*limit.bitsPerPixel * pixelsPerSecond + Rational(AudioBitsPerSecondFor(container))) *
            Rational(seconds);
        return (bits / Rational(8)).Floor();
    }
    const Rational videoBits =
        Rational(limit.bytes * 8) / Rational(seconds) - Rational(AudioBitsPerSecondFor(container));
    if (videoBits / pixelsPerSecond > Rational(1)) {
        return std::nullopt; // above 1 bit per pixel: no one asks that of a clip this size
    }
    return limit.bytes;
}

std::string Usage() {
    return "usage: fit_bench [--quick] [--clip NAMES] [--seconds LIST] [--container NAMES]\n"
           "                 [--limit LIST] [--margin PERCENT] [--preset NAME] [--corpus DIR]\n"
           "  clips: still, testsrc2, mandelbrot, noise; containers: mp4, mkv, webm, avi, ts;\n"
           "  a limit is bits per pixel per frame (0.1) or a named target (discord);\n"
           "  --quick: still and testsrc2, 10 s, every container, 0.1 bits per pixel\n"
           "  --world DIR: also every file in DIR (tests/world/make-world-corpus DIR), at its "
           "own length\n";
}

std::optional<Options> ReadOptions(int argc, char** argv, std::string& error) {
    Options options;
    options.clips = AllClips();
    options.containers = AllContainers();
    std::vector<std::string> limitTexts{"0.05", "0.1", "0.2", "discord"};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--quick") {
            options.clips = {AllClips()[0], AllClips()[1]};
            options.seconds = {10};
            limitTexts = {"0.1"};
            continue;
        }
        if (word == "--help") {
            options.help = true;
            return options;
        }
        if (word == "--world" && i + 1 < argc) {
            // The world corpus (tests/world/make-world-corpus DIR): each file a clip.
            std::error_code failed;
            for (const fs::directory_entry& entry : fs::directory_iterator(argv[++i], failed)) {
                if (entry.is_regular_file()) {
                    options.clips.push_back(
                        {"world:" + entry.path().filename().string(), "", entry.path()});
                }
            }
            if (failed) {
                error = "--world: " + failed.message() + "\n";
                return std::nullopt;
            }
            continue;
        }
        if (i + 1 >= argc) {
            error = word + ": unknown, or without its value\n" + Usage();
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (word == "--clip") {
            options.clips.clear();
            for (const std::string& name : SplitList(value)) {
                const std::vector<Clip> all = AllClips();
                const auto found = std::find_if(
                    all.begin(), all.end(), [&](const Clip& clip) { return clip.name == name; });
                if (found == all.end()) {
                    error = "--clip: no clip " + name + "\n" + Usage();
                    return std::nullopt;
                }
                options.clips.push_back(*found);
            }
        } else if (word == "--seconds") {
            options.seconds.clear();
            for (const std::string& text : SplitList(value)) {
                const int seconds = std::atoi(text.c_str());
                if (seconds < 1 || seconds > 3600) {
                    error = "--seconds: " + text + " is not a whole number of seconds\n";
                    return std::nullopt;
                }
                options.seconds.push_back(seconds);
            }
        } else if (word == "--container") {
            options.containers.clear();
            for (const std::string& name : SplitList(value)) {
                const auto& all = AllContainers();
                const auto found = std::find_if(all.begin(), all.end(), [&](const auto& choice) {
                    return choice.label == name || budget::ModelOf(choice.container).name == name;
                });
                if (found == all.end()) {
                    error = "--container: no container " + name + "\n" + Usage();
                    return std::nullopt;
                }
                options.containers.push_back(*found);
            }
        } else if (word == "--limit") {
            limitTexts = SplitList(value);
        } else if (word == "--margin") {
            const budget::ParseResult<Rational> margin = budget::ParsePercent(value);
            if (!margin.value) {
                error = "--margin: " + margin.error + "\n";
                return std::nullopt;
            }
            options.marginPercent = *margin.value;
        } else if (word == "--preset") {
            options.preset = value;
        } else if (word == "--corpus") {
            options.corpus = value;
        } else {
            error = word + ": unknown\n" + Usage();
            return std::nullopt;
        }
    }

    const budget::TargetPresetList targets = budget::LoadTargetPresets(QUILLMERE_TARGETS_FILE);
    for (const std::string& text : limitTexts) {
        if (const std::optional<Rational> bpp = budget::ReadDecimal(text);
            bpp && *bpp > Rational(0)) {
            options.limits.push_back({text + " bpp", bpp, 0});
            continue;
        }
        const budget::TargetPreset* preset = budget::FindTargetPreset(targets, text);
        if (preset == nullptr) {
            error = "--limit: " + text + " is neither bits per pixel nor a named target" +
                    (targets.error.empty() ? "" : " (" + targets.error + ")") + "\n";
            return std::nullopt;
        }
        options.limits.push_back({text, std::nullopt, preset->bytes});
    }
    return options;
}

// A clip of `seconds` in `folder`, made unless it is there already.
std::optional<fs::path> MakeClip(const fs::path& folder, const Clip& clip, int seconds,
                                 std::string& error) {
    if (clip.file) {
        return clip.file;
    }
    const fs::path path = folder / (clip.name + "-" + std::to_string(seconds) + "s.mkv");
    if (fs::exists(path)) {
        return path;
    }
    // A name of this run's own, so that two runs over one corpus never write
    // into each other's clip.
    const fs::path partial = path.string() + ".part-" + std::to_string(::getpid());
    const platform::ChildRun made = platform::RunToEnd({"ffmpeg",
                                                        "-nostdin",
                                                        "-v",
                                                        "error",
                                                        "-y",
                                                        "-f",
                                                        "lavfi",
                                                        "-i",
                                                        clip.graph,
                                                        "-f",
                                                        "lavfi",
                                                        "-i",
                                                        "sine=frequency=440:sample_rate=48000",
                                                        "-t",
                                                        std::to_string(seconds),
                                                        "-map",
                                                        "0:v",
                                                        "-map",
                                                        "1:a",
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
                                                        "-f",
                                                        "matroska",
                                                        partial.string()});
    if (!made.exit.Succeeded()) {
        error = made.started ? made.err : made.startError;
        std::error_code ignored;
        fs::remove(partial, ignored);
        return std::nullopt;
    }
    fs::rename(partial, path);
    return path;
}

// The bytes of each encoded audio track, from the job's note on the audio
// pass ("audio encoded: 160,123 B, 80,000 B; video planned at ...").
std::optional<std::vector<std::int64_t>> EncodedAudioOf(const std::vector<std::string>& notes) {
    constexpr std::string_view kLead = "audio encoded: ";
    for (const std::string& note : notes) {
        if (!note.starts_with(kLead)) {
            continue;
        }
        std::vector<std::int64_t> bytes;
        std::int64_t value = 0;
        bool digits = false;
        const std::size_t end = std::min(note.find(';'), note.size());
        for (const char c : std::string_view(note).substr(kLead.size(), end - kLead.size())) {
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                digits = true;
            } else if (c == 'B' && digits) {
                bytes.push_back(value);
                value = 0;
                digits = false;
            }
        }
        return bytes;
    }
    return std::nullopt;
}

// A file's bytes as its packets measure them: the video stream's (stream 0,
// as the engine maps it) and the rest, with the container's bytes as the gap.
// The audio packets are the file's own: in a transport stream they carry
// their ADTS headers.
struct PacketSplit {
    std::int64_t video = 0;
    std::int64_t audio = 0;
    std::int64_t container = 0;
};

std::optional<PacketSplit> SplitOf(const fs::path& file, std::int64_t fileBytes) {
    fit::PacketTally tally;
    const platform::ChildRun run = platform::RunToEnd(
        {"ffprobe", "-v", "error", "-show_entries", std::string(fit::PacketTally::kEntries), "-of",
         "csv=p=0", "file:" + file.string()},
        [&](std::string_view piece) { tally.Feed(piece); });
    tally.Finish();
    if (!run.exit.Succeeded() || tally.Failed()) {
        return std::nullopt;
    }
    PacketSplit split;
    for (const auto& [index, packets] : tally.Streams()) {
        (index == 0 ? split.video : split.audio) += packets.bytes;
    }
    split.container = fileBytes - split.video - split.audio;
    return split;
}

struct CaseResult {
    std::string clip;
    int seconds = 0;
    ContainerChoice container;
    std::string limitName;
    Int128 limitBytes = 0;
    std::optional<std::string> refusal; // the plan's, when there is no job
    fit::JobEnd end = fit::JobEnd::Cancelled;
    std::string message;
    std::vector<fit::TryRecord> tries;
    std::int64_t keptBytes = 0; // measured on disk, when Fitted
    double elapsedSeconds = 0;
    double firstBitsPerPixel = 0;
    // The first try against the plan with the measured audio: its video bytes
    // delivered (the file less the audio and the modelled container) over
    // those planned, less 1.
    std::optional<double> firstMiss;
    double modelledContainerBytes = 0; // at the kept try's rate
    std::optional<PacketSplit> keptSplit;
    double keptPlannedVideoBytes = 0;
    double marginPercent = 0;

    [[nodiscard]] bool Fitted() const {
        return end == fit::JobEnd::Fitted && keptBytes > 0 &&
               Rational(keptBytes) <= Rational(limitBytes);
    }
    [[nodiscard]] double Fill() const {
        return static_cast<double>(keptBytes) / static_cast<double>(limitBytes);
    }
    [[nodiscard]] bool FirstFits() const { return !tries.empty() && tries.front().fits; }
    [[nodiscard]] std::optional<int> TriesUntilFit() const {
        for (std::size_t i = 0; i < tries.size(); ++i) {
            if (tries[i].fits) {
                return static_cast<int>(i) + 1;
            }
        }
        return std::nullopt;
    }
    // Judged on the encoder's own delivery, the video packets of the first
    // try when it is kept, so that a container model's over-count does not
    // count as saturation.
    [[nodiscard]] bool Saturated() const {
        if (FirstFits() && keptSplit && keptPlannedVideoBytes > 0 &&
            tries.front().bytes == keptBytes) {
            return static_cast<double>(keptSplit->video) < kSaturatedBelow * keptPlannedVideoBytes;
        }
        return firstMiss && 1.0 + *firstMiss < kSaturatedBelow;
    }
};

CaseResult RunCase(const Options& options, const fs::path& folder, const fit::SourceMedia& source,
                   const Clip& clip, int seconds, const ContainerChoice& container,
                   const LimitChoice& limit, Int128 limitBytes) {
    CaseResult result;
    result.clip = clip.name;
    result.seconds = seconds;
    result.container = container;
    result.limitName = limit.name;
    result.limitBytes = limitBytes;
    result.marginPercent = ToDouble(options.marginPercent);

    fit::FitRequest request;
    request.source = source.path;
    request.output = folder / ("out" + container.extension);
    request.container = container.container;
    request.limitBytes = limitBytes;
    request.limitName = limit.name;
    request.marginPercent = options.marginPercent;
    request.audio = {{fit::AudioChoice::Encode, AudioBitsPerSecondFor(container.container)}};
    request.encoderPreset = options.preset;
    request.replaceOutput = true;

    auto planned = fit::PlanFit(request, source);
    if (const auto* refusal = std::get_if<fit::PlanRefusal>(&planned)) {
        result.refusal = refusal->message;
        return result;
    }
    const fit::FitPlan plan = std::get<fit::FitPlan>(std::move(planned));

    std::vector<std::string> notes;
    fit::JobEvents events;
    events.note = [&](const std::string& line) { notes.push_back(line); };
    const auto started = std::chrono::steady_clock::now();
    fit::FitJob job(request, plan, std::move(events));
    job.Start();
    fit::RunFitJob(job, -1, [] { return stopSignal != 0; });
    result.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const fit::JobResult& outcome = job.Result();
    result.end = outcome.end;
    result.message = outcome.message;
    result.tries = outcome.tries;
    std::error_code error;
    if (outcome.end == fit::JobEnd::Fitted) {
        result.keptBytes = static_cast<std::int64_t>(fs::file_size(request.output, error));
    }

    const std::optional<std::vector<std::int64_t>> audio = EncodedAudioOf(notes);
    if (audio && !result.tries.empty()) {
        const budget::StreamSet streams = fit::WithMeasuredAudio(plan, *audio);
        const auto partsAt = [&](Int128 kbps) { return budget::PartsAt(streams, kbps * 1000); };
        const fit::TryRecord& first = result.tries.front();
        const budget::FileParts parts = partsAt(first.videoKbps);
        const Rational beside = parts.Total() - parts.video;
        result.firstMiss = ToDouble((Rational(first.bytes) - beside) / parts.video) - 1.0;
        result.firstBitsPerPixel = ToDouble(fit::BitsPerPixel(plan, first.videoKbps));
        if (result.keptBytes > 0) {
            const auto kept = std::find_if(
                result.tries.begin(), result.tries.end(), [&](const fit::TryRecord& record) {
                    return record.fits && record.bytes == result.keptBytes;
                });
            const budget::FileParts keptParts =
                partsAt(kept == result.tries.end() ? first.videoKbps : kept->videoKbps);
            result.keptPlannedVideoBytes = ToDouble(keptParts.video);
            result.modelledContainerBytes = ToDouble(keptParts.overhead);
        }
    }
    if (result.keptBytes > 0) {
        result.keptSplit = SplitOf(request.output, result.keptBytes);
        if (result.keptSplit && audio) {
            // The container's bytes on the model's footing: beside the audio
            // as the engine measured it. A transport stream's audio packets
            // read back with their ADTS headers, which the model counts as
            // the container's.
            std::int64_t encoded = 0;
            for (const std::int64_t bytes : *audio) {
                encoded += bytes;
            }
            result.keptSplit->container = result.keptBytes - result.keptSplit->video - encoded;
        }
    }
    if (!result.Fitted()) {
        for (const std::string& note : notes) {
            std::printf("    | %s\n", note.c_str());
        }
        for (const std::string& line : outcome.encoderLines) {
            std::printf("    | %s\n", line.c_str());
        }
    }
    fs::remove(request.output, error);
    return result;
}

std::string TriesText(const CaseResult& result) {
    std::string text;
    for (std::size_t i = 0; i < result.tries.size(); ++i) {
        const fit::TryRecord& record = result.tries[i];
        text += (i == 0 ? "" : "; ") + budget::ToDecimalString(record.videoKbps) + "k " +
                budget::ToGroupedString(record.bytes) + " B" + (record.fits ? "" : " OVER");
    }
    return text.empty() ? "no try" : text;
}

void PrintCase(const CaseResult& result) {
    std::printf("%-10s %3d s  %-4s  %-9s %11s B  ", result.clip.c_str(), result.seconds,
                result.container.label.c_str(), result.limitName.c_str(),
                budget::ToGroupedString(static_cast<std::int64_t>(result.limitBytes)).c_str());
    if (result.refusal) {
        std::printf("refused: %s\n", result.refusal->c_str());
        return;
    }
    std::string line = Format("%.3f", result.firstBitsPerPixel) + " bpp  " + TriesText(result);
    if (result.Fitted()) {
        line += "  fill " + PercentText(result.Fill());
    } else {
        line += "  NO FIT: " + result.message;
    }
    if (result.firstMiss) {
        line += "  miss " + SignedPercentText(*result.firstMiss);
    }
    if (result.keptSplit && result.keptPlannedVideoBytes > 0) {
        line +=
            " (video " +
            SignedPercentText(
                static_cast<double>(result.keptSplit->video) / result.keptPlannedVideoBytes - 1.0) +
            ", container " + budget::ToGroupedString(result.keptSplit->container) + "/" +
            budget::ToGroupedString(static_cast<std::int64_t>(result.modelledContainerBytes)) +
            " B)";
    }
    if (result.Saturated()) {
        line += "  SATURATED";
    }
    line += Format("  %.1f s", result.elapsedSeconds);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct Figures {
    int count = 0;
    double sum = 0;
    double least = 0;
    double most = 0;
    void Add(double value) {
        least = count == 0 ? value : std::min(least, value);
        most = count == 0 ? value : std::max(most, value);
        sum += value;
        ++count;
    }
    [[nodiscard]] double Mean() const { return count == 0 ? 0 : sum / count; }
};

std::string MeanMinText(const Figures& figures) {
    if (figures.count == 0) {
        return "-";
    }
    return PercentText(figures.Mean()) + " / " + PercentText(figures.least);
}

// The cases that ran a job.
std::vector<const CaseResult*> Jobs(const std::vector<CaseResult>& results) {
    std::vector<const CaseResult*> jobs;
    for (const CaseResult& result : results) {
        if (!result.refusal) {
            jobs.push_back(&result);
        }
    }
    return jobs;
}

std::string MeanRangeText(const Figures& figures) {
    if (figures.count == 0) {
        return "-";
    }
    return SignedPercentText(figures.Mean()) + " " + SignedPercentText(figures.least) + " " +
           SignedPercentText(figures.most);
}

// The figures of a group of cases. Fill and misses leave out the saturated.
struct GroupFigures {
    int cases = 0;
    int fitted = 0;
    int firstFits = 0;
    int saturated = 0;
    Figures tries; // until one fits
    Figures fill;
    Figures firstMiss;
    Figures keptVideoMiss;      // the kept file's video packets against the plan
    Figures containerOverCount; // modelled less measured container bytes, of the limit
    double seconds = 0;

    explicit GroupFigures(const std::vector<const CaseResult*>& group) {
        for (const CaseResult* result : group) {
            ++cases;
            firstFits += result->FirstFits() ? 1 : 0;
            fitted += result->Fitted() ? 1 : 0;
            seconds += result->elapsedSeconds;
            if (const std::optional<int> until = result->TriesUntilFit()) {
                tries.Add(*until);
            }
            if (result->keptSplit && result->modelledContainerBytes > 0) {
                containerOverCount.Add((result->modelledContainerBytes -
                                        static_cast<double>(result->keptSplit->container)) /
                                       static_cast<double>(result->limitBytes));
            }
            if (result->Saturated()) {
                ++saturated;
                continue;
            }
            if (result->Fitted()) {
                fill.Add(result->Fill());
            }
            if (result->firstMiss) {
                firstMiss.Add(*result->firstMiss);
            }
            if (result->keptSplit && result->keptPlannedVideoBytes > 0) {
                keptVideoMiss.Add(static_cast<double>(result->keptSplit->video) /
                                      result->keptPlannedVideoBytes -
                                  1.0);
            }
        }
    }
};

// The groups of a table: each container, all, each clip, each duration.
std::vector<std::pair<std::string, std::vector<const CaseResult*>>>
Groups(const std::vector<const CaseResult*>& jobs) {
    std::vector<std::pair<std::string, std::vector<const CaseResult*>>> groups;
    for (const ContainerChoice& container : AllContainers()) {
        std::vector<const CaseResult*> cases;
        for (const CaseResult* result : jobs) {
            if (result->container.container == container.container) {
                cases.push_back(result);
            }
        }
        if (!cases.empty()) {
            groups.emplace_back(container.label, cases);
        }
    }
    groups.emplace_back("all", jobs);
    std::map<std::string, std::vector<const CaseResult*>> byClip;
    std::map<int, std::vector<const CaseResult*>> byLength;
    for (const CaseResult* result : jobs) {
        byClip[result->clip].push_back(result);
        byLength[result->seconds].push_back(result);
    }
    groups.emplace_back("", std::vector<const CaseResult*>{});
    for (const auto& [clip, cases] : byClip) {
        groups.emplace_back(clip, cases);
    }
    for (const auto& [seconds, cases] : byLength) {
        groups.emplace_back(std::to_string(seconds) + " s", cases);
    }
    return groups;
}

void PrintSummary(const std::vector<CaseResult>& results) {
    const auto groups = Groups(Jobs(results));
    std::printf("\n%-10s %-7s %-9s %-10s %-19s %-6s %s\n", "", "fits", "1st fits", "tries m/max",
                "fill mean / min", "satur", "time");
    for (const auto& [label, cases] : groups) {
        if (cases.empty()) {
            std::printf("\n");
            continue;
        }
        const GroupFigures figures(cases);
        std::printf("%-10s %3d/%-3d %4d/%-3d  %5.2f %3.0f  %-19s %4d   %6.0f s\n", label.c_str(),
                    figures.fitted, figures.cases, figures.firstFits, figures.cases,
                    figures.tries.Mean(), figures.tries.most, MeanMinText(figures.fill).c_str(),
                    figures.saturated, figures.seconds);
    }
    std::printf("\n%-10s %-28s %-28s %s\n", "", "1st-try miss mean min max", "kept video vs plan",
                "container model over, of the limit");
    for (const auto& [label, cases] : groups) {
        if (cases.empty()) {
            std::printf("\n");
            continue;
        }
        const GroupFigures figures(cases);
        std::printf("%-10s %-28s %-28s %s\n", label.c_str(),
                    MeanRangeText(figures.firstMiss).c_str(),
                    MeanRangeText(figures.keptVideoMiss).c_str(),
                    MeanRangeText(figures.containerOverCount).c_str());
    }
    std::printf("(fill and misses over the cases that do not saturate; saturated: a first try "
                "whose video packets are below %.0f %% of the planned video)\n",
                kSaturatedBelow * 100);
}

// What margin m' would have given on the same first tries: the budget moves
// by (m - m') % of the limit and the file by that times (1 + miss). A first
// try estimated over is counted as not fitting, and its kept file as filling
// the aim less the next try's room.
struct Estimate {
    int firstFits = 0;
    int cases = 0;
    Figures fill;
};

Estimate EstimateAt(const std::vector<const CaseResult*>& jobs, double percent,
                    double rateSeconds) {
    // The next try aims at the limit less the margin, less the room it
    // holds back for the encoder's miss.
    const double room = ToDouble(budget::kEncoderMissRoom);
    Estimate estimate;
    for (const CaseResult* result : jobs) {
        if (!result->firstMiss || result->tries.empty()) {
            continue;
        }
        const double limit = static_cast<double>(result->limitBytes);
        const double margin = percent + 100.0 * rateSeconds / result->seconds;
        const double moved = result->Saturated() ? 0.0
                                                 : (result->marginPercent - margin) / 100.0 *
                                                       limit * (1.0 + *result->firstMiss);
        const double bytes = static_cast<double>(result->tries.front().bytes) + moved;
        const bool fits = bytes <= limit;
        ++estimate.cases;
        estimate.firstFits += fits ? 1 : 0;
        if (!result->Saturated()) {
            estimate.fill.Add(fits ? bytes / limit : 1.0 - margin / 100.0 - room);
        }
    }
    return estimate;
}

void PrintMarginEstimates(const std::vector<CaseResult>& results) {
    const std::vector<const CaseResult*> jobs = Jobs(results);
    const std::vector<double> percents{0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    const std::vector<double> rateSeconds{0.0, 0.05, 0.1, 0.2, 0.3};
    std::printf("\nOther margins on the same first tries (estimated): margin = p %% of the limit "
                "+ s seconds of the total rate;\neach cell: first tries that fit, mean fill / min "
                "fill over the cases that do not saturate; * meets the aims\n%-6s",
                "p \\ s");
    for (const double seconds : rateSeconds) {
        std::printf("  %-26s", Format("%.2f s", seconds).c_str());
    }
    std::printf("\n");
    for (const double percent : percents) {
        std::printf("%-6s", Format("%.1f", percent).c_str());
        for (const double seconds : rateSeconds) {
            const Estimate estimate = EstimateAt(jobs, percent, seconds);
            const bool meets = estimate.cases > 0 &&
                               estimate.firstFits >= kAimFirstFitShare * estimate.cases &&
                               estimate.fill.Mean() >= kAimMeanFill;
            std::printf("  %c%3d/%-3d %-19s", meets ? '*' : ' ', estimate.firstFits, estimate.cases,
                        MeanMinText(estimate.fill).c_str());
        }
        std::printf("\n");
    }
}

void PrintAims(const std::vector<CaseResult>& results) {
    const std::vector<const CaseResult*> jobs = Jobs(results);
    int fitted = 0;
    int firstFits = 0;
    Figures fill;
    for (const CaseResult* result : jobs) {
        fitted += result->Fitted() ? 1 : 0;
        firstFits += result->FirstFits() ? 1 : 0;
        if (result->Fitted() && !result->Saturated()) {
            fill.Add(result->Fill());
        }
    }
    const auto cases = static_cast<int>(jobs.size());
    const auto mark = [](bool met) { return met ? "met" : "NOT MET"; };
    std::printf("\nAims: every file fits: %d of %d, %s; the first try fits in 19 of 20: %d of %d, "
                "%s; mean fill at least 97 %%: %s, %s\n",
                fitted, cases, mark(fitted == cases), firstFits, cases,
                mark(firstFits >= kAimFirstFitShare * cases),
                fill.count == 0 ? "-" : PercentText(fill.Mean()).c_str(),
                mark(fill.count > 0 && fill.Mean() >= kAimMeanFill));
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<Options> options = ReadOptions(argc, argv, error);
    if (!options) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    const platform::ChildRun version = platform::RunToEnd({"ffmpeg", "-version"});
    std::printf("%s; preset %s; margin %s %%; %dx%d at %d fps; audio %s kbit/s (webm %s)\n",
                FirstLine(version.out).c_str(), options->preset.c_str(),
                budget::ToFixedString(options->marginPercent, 2).c_str(), kWidth, kHeight,
                kFramesPerSecond,
                budget::ToDecimalString(AudioBitsPerSecondFor(Container::Mp4) / 1000).c_str(),
                budget::ToDecimalString(AudioBitsPerSecondFor(Container::Webm) / 1000).c_str());
    std::printf("per case: first try's bits per pixel; tries (video rate, bytes); kept file's "
                "fill of the limit; first-try miss = (file - measured audio - modelled "
                "container) / planned video - 1; (kept file: video packets vs planned, container "
                "bytes measured/modelled)\n\n");
    std::fflush(stdout);

    // The clips go to the corpus when one is named; the jobs' outputs always
    // to a folder of this run's own.
    const TemporaryFolder work;
    const fs::path corpus = options->corpus.value_or(work.Path());
    fs::create_directories(corpus);
    std::vector<CaseResult> results;
    for (const Clip& clip : options->clips) {
        for (int seconds : options->seconds) {
            if (stopSignal != 0 || (clip.file && seconds != options->seconds.front())) {
                break; // a file of its own is one case, at its own length
            }
            const auto made = std::chrono::steady_clock::now();
            const std::optional<fs::path> path = MakeClip(corpus, clip, seconds, error);
            if (!path) {
                std::printf("%s %d s: could not be made: %s\n", clip.name.c_str(), seconds,
                            error.c_str());
                return 1;
            }
            const fit::ProbeResult probed = fit::ProbeSource(path->string());
            if (!probed.HasValue()) {
                std::printf("%s: %s\n", path->c_str(), probed.Error().message.c_str());
                return 1;
            }
            if (clip.file) {
                seconds =
                    std::max(1, static_cast<int>(budget::RoundToNearest(probed->durationSeconds)));
            }
            std::printf(
                "-- %s, %d s: %s B (%.1f s to make and probe)\n", clip.name.c_str(), seconds,
                budget::ToGroupedString(probed->fileBytes).c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
            for (const ContainerChoice& container : options->containers) {
                for (const LimitChoice& limit : options->limits) {
                    const std::optional<Int128> bytes =
                        LimitBytesFor(limit, seconds, container.container);
                    if (!bytes || stopSignal != 0) {
                        continue;
                    }
                    results.push_back(RunCase(*options, work.Path(), *probed, clip, seconds,
                                              container, limit, *bytes));
                    PrintCase(results.back());
                }
            }
        }
    }
    if (stopSignal != 0) {
        if (!results.empty() && results.back().end == fit::JobEnd::Cancelled) {
            results.pop_back();
        }
        std::printf("stopped by signal %d; the figures cover the cases that ran to their end\n",
                    static_cast<int>(stopSignal));
    }
    PrintSummary(results);
    PrintMarginEstimates(results);
    PrintAims(results);

    const std::vector<const CaseResult*> jobs = Jobs(results);
    const bool allFit = std::all_of(jobs.begin(), jobs.end(),
                                    [](const CaseResult* result) { return result->Fitted(); });
    return allFit && stopSignal == 0 ? 0 : 1;
}
