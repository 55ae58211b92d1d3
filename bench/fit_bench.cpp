// The make-it-fit engine over corpora of clips. Each case is one real job
// (audio pass, first pass, tries), timed, and judged on the file it keeps;
// beside it runs a plain two-pass ffmpeg encode at the kept rate, the
// baseline the job's wall time is measured against.
//
// The synthetic corpus is made with ffmpeg's lavfi sources (a still picture,
// testsrc2, mandelbrot, noise) at 360, 720 and 1080 lines and 30 fps, with a
// stereo sine tone, stored as Motion JPEG with PCM audio so that every source
// is larger than its limits and its own video rate is above every first
// try's (no source ceiling applies). A corpus is a list of clips, each made
// once by an ffmpeg command of its own: another corpus is another list.
//
// The world corpus (--world DIR) is the files tests/world/make-world-corpus
// makes: clips shaped like the ones people bring (a phone's rotated VFR
// video, an odd-size 60 fps screen recording, 10-bit HEVC with 5.1 sound, an
// interlaced DVD title, a WebM without a duration, a late broadcast cut, two
// languages with subtitles, ...), each in the containers the world_fit test
// makes it into. The script fills DIR when a file is missing; a clip named
// there is taken as it is.
//
// It prints every case, then per corpus and preset: per container, clip,
// height and duration, how often the first try fits, the ffmpeg runs a job
// took, how full the kept file is, the first try's miss and the time against
// the plain encode; the cases whose first try missed; what other margins
// would have given on the same tries; and whether the aims are met.
//
// Usage: fit_bench [--quick] [--clip NAMES] [--container NAMES] [--limit LIST]
//                  [--margin PERCENT] [--preset LIST] [--corpus DIR] [--world DIR]
//                  [--no-plain]
// Lists are comma-separated. A limit is bits per pixel per frame (0.05), a
// size (10MB) or a named target (discord); a size is used only where the
// video gets at most 1 bit per pixel. --corpus keeps the clips in DIR and
// reuses them on the next run; --no-plain leaves out the plain encodes, for a
// quicker look at the first tries alone. The exit status is 1 when a case ends without
// a fitting file, or with a kept file over its limit.

#include "fitjob.h"
#include "fitplan.h"
#include "packettally.h"
#include "quantityparsing.h"
#include "ratestep.h"
#include "sourceprobe.h"
#include "targetpresets.h"
#include "worldcorpus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bench = quillmere::bench;
namespace budget = quillmere::budget;
namespace fit = quillmere::fit;
namespace platform = quillmere::platform;
using budget::Container;
using budget::Int128;
using budget::Rational;

constexpr int kFramesPerSecond = 30;
constexpr std::string_view kDefaultPreset = "medium"; // the engine's, as a user gets it
// A first try whose video packets came out below half the planned video
// bytes is one the encoder saturates: it has no use for more bits (a still
// picture), so the file cannot fill its limit at any rate. A rate control
// that merely undershoots (VP9's, by up to about 5 % here) stays well above it.
constexpr double kSaturatedBelow = 0.50;
// The aims at the default margin: the first try fits in 39 cases of 40, and
// the files the encoder does not saturate fill 98.5 % of their limit.
constexpr double kAimFirstFitShare = 39.0 / 40.0;
constexpr double kAimMeanFill = 0.985;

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

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

const ContainerChoice& Mp4() {
    return AllContainers().front();
}

// A clip of a corpus, made once by ffmpeg into the corpus folder.
struct Clip {
    std::string corpus;  // "synthetic", "world"
    std::string name;    // unique within all corpora: the clip's file name
    std::string content; // what the picture is, for the groups: still, noise, ...
    int seconds = 0;     // 0: the source's, rounded
    // A world clip's file in the world folder, as make-world-corpus names it;
    // empty for a clip this program makes.
    std::string worldFile;
    // ffmpeg's arguments from its inputs to its codecs and muxer; -t and the
    // output are added.
    std::vector<std::string> make;
    std::string extension = ".mkv";
    // The containers its jobs are made in, unless --container says.
    std::vector<ContainerChoice> containers{Mp4()};
};

// The synthetic pictures, as lavfi graphs at a size.
std::string SyntheticGraph(std::string_view content, int width, int height) {
    const std::string rate = std::to_string(kFramesPerSecond);
    const std::string picture =
        "size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + rate;
    if (content == "still") { // one frame of the pattern, held: nothing moves
        return "testsrc2=" + picture + ",trim=end_frame=1,loop=loop=-1:size=1,setpts=N/" + rate +
               "/TB";
    }
    if (content == "noise") { // new grain in every frame over the moving pattern
        return "testsrc2=" + picture + ",noise=alls=40:allf=t";
    }
    return std::string(content) + "=" + picture; // testsrc2, mandelbrot
}

Clip SyntheticClip(const std::string& content, int height, int seconds,
                   std::vector<ContainerChoice> containers = {Mp4()}) {
    const int width = height * 16 / 9;
    Clip clip;
    clip.corpus = "synthetic";
    clip.name = content + "-" + std::to_string(height) + "p-" + std::to_string(seconds) + "s";
    clip.content = content;
    clip.seconds = seconds;
    clip.make = {"-f",       "lavfi",    "-i",   SyntheticGraph(content, width, height),
                 "-f",       "lavfi",    "-i",   "sine=frequency=440:sample_rate=48000",
                 "-map",     "0:v",      "-map", "1:a",
                 "-c:v",     "mjpeg",    "-q:v", "2",
                 "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le",
                 "-ac",      "2",        "-f",   "matroska"};
    clip.containers = std::move(containers);
    return clip;
}

// The whole synthetic corpus, in mp4: mostly short clips, a few long ones;
// two short clips also in every other container.
std::vector<Clip> SyntheticCorpus() {
    std::vector<Clip> clips;
    for (const char* content : {"still", "testsrc2", "mandelbrot", "noise"}) {
        const bool everyContainer =
            content == std::string_view("testsrc2") || content == std::string_view("noise");
        clips.push_back(
            SyntheticClip(content, 360, 10,
                          everyContainer ? AllContainers() : std::vector<ContainerChoice>{Mp4()}));
        clips.push_back(SyntheticClip(content, 360, 40));
        clips.push_back(SyntheticClip(content, 720, 10));
    }
    for (const char* content : {"testsrc2", "noise"}) {
        clips.push_back(SyntheticClip(content, 1080, 10));
    }
    clips.push_back(SyntheticClip("noise", 360, 120));
    return clips;
}

// The world corpus: each file in the containers world_fit makes it into.
std::vector<Clip> WorldCorpus() {
    const auto container = [](Container wanted) {
        const auto& all = AllContainers();
        return *std::find_if(all.begin(), all.end(),
                             [&](const auto& choice) { return choice.container == wanted; });
    };
    std::vector<Clip> clips;
    for (const bench::WorldClip& world : bench::WorldClips()) {
        Clip clip;
        clip.corpus = "world";
        clip.name = world.name;
        clip.content = bench::WorldKind(world);
        clip.worldFile = world.file;
        clip.containers.clear();
        for (const Container wanted : world.containers) {
            clip.containers.push_back(container(wanted));
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

// A few short clips for the test command: every container at veryfast, and
// mp4 at the default preset.
std::vector<Clip> QuickCorpus() {
    std::vector<Clip> clips;
    for (const char* content : {"still", "testsrc2", "noise"}) {
        clips.push_back(SyntheticClip(content, 360, 10, AllContainers()));
    }
    return clips;
}

// A limit as asked: bits per pixel per frame for the video beside the audio
// at its asked rate, or bytes.
struct LimitChoice {
    std::string name;
    std::optional<Rational> bitsPerPixel;
    Int128 bytes = 0;
};

// A preset, and the containers it runs in (empty: each clip's).
struct PresetChoice {
    std::string name;
    std::vector<ContainerChoice> containers;
};

struct Options {
    std::vector<Clip> clips = SyntheticCorpus();
    std::vector<PresetChoice> presets{{std::string(kDefaultPreset), {}}};
    std::optional<std::vector<ContainerChoice>> containers; // all cases', when given
    std::vector<LimitChoice> limits;
    Rational marginPercent = budget::kDefaultMarginPercent;
    std::optional<fs::path> corpus;
    std::optional<fs::path> world; // the world corpus's folder
    bool plain = true;             // the plain two-pass encode beside each job
    bool help = false;
    bool listClips = false;
};

Int128 AudioBitsPerSecondFor(Container container) {
    // As the command line asks when the user names no rate.
    return budget::FactsOf(container).audioBitsPerSecond;
}

// The limit's bytes for a clip, when it applies to it.
std::optional<Int128> LimitBytesFor(const LimitChoice& limit, const fit::SourceMedia& source,
                                    Container container) {
    const Rational seconds = source.durationSeconds;
    const Rational framesPerSecond = source.video.frames > 0
                                         ? Rational(source.video.frames) / seconds
                                         : source.video.averageFrameRate;
    const Rational pixelsPerSecond =
        Rational(source.video.width) * Rational(source.video.height) * framesPerSecond;
    // Each audio track is encoded at the container's rate.
    const Rational audioBits = Rational(AudioBitsPerSecondFor(container)) *
                               Rational(static_cast<Int128>(source.audio.size()));
    if (limit.bitsPerPixel) {
        const Rational bits = (*limit.bitsPerPixel * pixelsPerSecond + audioBits) * seconds;
        return (bits / Rational(8)).Floor();
    }
    const Rational videoBits = Rational(limit.bytes * 8) / seconds - audioBits;
    if (videoBits / pixelsPerSecond > Rational(1)) {
        return std::nullopt; // above 1 bit per pixel: no one asks that of a clip this size
    }
    return limit.bytes;
}

std::string Usage() {
    return "usage: fit_bench [--quick] [--clip NAMES] [--container NAMES] [--limit LIST]\n"
           "                 [--margin PERCENT] [--preset LIST] [--corpus DIR] [--world DIR]\n"
           "                 [--no-plain]\n"
           "  clips: names as listed with --clip list; containers: mp4, mkv, webm, avi, ts;\n"
           "  a limit is bits per pixel per frame (0.05), a size (10MB) or a named target;\n"
           "  presets: libx264's names, medium by default;\n"
           "  --quick: 10 s 360p still, testsrc2 and noise at 0.05 bits per pixel, every\n"
           "  container at veryfast and mp4 at medium;\n"
           "  --world DIR: the world corpus too, made in DIR by make-world-corpus where a\n"
           "  file is missing (its clips can then be named with --clip)\n";
}

std::optional<Options> ReadOptions(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> limitTexts{"10MB", "20MB", "0.05"};
    std::vector<Clip> known = SyntheticCorpus();
    bool clipsNamed = false;
    for (const Clip& clip : WorldCorpus()) {
        known.push_back(clip);
    }
    for (const Clip& clip : QuickCorpus()) {
        if (std::none_of(known.begin(), known.end(),
                         [&](const Clip& other) { return other.name == clip.name; })) {
            known.push_back(clip);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--quick") {
            options.clips = QuickCorpus();
            options.presets = {{"veryfast", {}}, {std::string(kDefaultPreset), {Mp4()}}};
            limitTexts = {"0.05"};
            continue;
        }
        if (word == "--no-plain") {
            options.plain = false;
            continue;
        }
        if (word == "--help") {
            options.help = true;
            return options;
        }
        if (i + 1 >= argc) {
            error = word + ": unknown, or without its value\n" + Usage();
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (word == "--clip") {
            if (value == "list") {
                options.clips = known;
                options.listClips = true;
                return options;
            }
            options.clips.clear();
            clipsNamed = true;
            for (const std::string& name : SplitList(value)) {
                const auto found = std::find_if(known.begin(), known.end(), [&](const Clip& clip) {
                    return clip.name == name;
                });
                if (found == known.end()) {
                    error = "--clip: no clip " + name + " (--clip list names them)\n";
                    return std::nullopt;
                }
                options.clips.push_back(*found);
            }
        } else if (word == "--container") {
            std::vector<ContainerChoice> containers;
            for (const std::string& name : SplitList(value)) {
                const auto& all = AllContainers();
                const auto found = std::find_if(all.begin(), all.end(), [&](const auto& choice) {
                    return choice.label == name || budget::ModelOf(choice.container).name == name;
                });
                if (found == all.end()) {
                    error = "--container: no container " + name + "\n" + Usage();
                    return std::nullopt;
                }
                containers.push_back(*found);
            }
            options.containers = containers;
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
            options.presets.clear();
            for (const std::string& name : SplitList(value)) {
                if (!budget::IsPresetWord(name)) {
                    error = "--preset: no preset " + name + "\n";
                    return std::nullopt;
                }
                options.presets.push_back({name, {}});
            }
        } else if (word == "--corpus") {
            options.corpus = value;
        } else if (word == "--world") {
            options.world = value;
        } else {
            error = word + ": unknown\n" + Usage();
            return std::nullopt;
        }
    }

    if (options.world && !clipsNamed) {
        const std::vector<Clip> world = WorldCorpus();
        options.clips.insert(options.clips.end(), world.begin(), world.end());
    }
    if (!options.world) {
        for (const Clip& clip : options.clips) {
            if (!clip.worldFile.empty()) {
                error = "--clip: " + clip.name + " is of the world corpus: give --world DIR\n";
                return std::nullopt;
            }
        }
    }
    if (options.listClips) {
        return options;
    }

    const budget::TargetPresetList targets = budget::LoadTargetPresets(QUILLMERE_TARGETS_FILE);
    for (const std::string& text : limitTexts) {
        if (const std::optional<Rational> bpp = budget::ReadDecimal(text);
            bpp && *bpp > Rational(0)) {
            options.limits.push_back({text + " bpp", bpp, 0});
            continue;
        }
        if (const budget::ParseResult<Int128> size = budget::ParseByteSize(text); size.value) {
            options.limits.push_back({text, std::nullopt, *size.value});
            continue;
        }
        const budget::TargetPreset* preset = budget::FindTargetPreset(targets, text);
        if (preset == nullptr) {
            error = "--limit: " + text + " is neither bits per pixel, a size nor a named target" +
                    (targets.error.empty() ? "" : " (" + targets.error + ")") + "\n";
            return std::nullopt;
        }
        options.limits.push_back({text, std::nullopt, preset->bytes});
    }
    return options;
}

// A clip in `folder`, made unless it is there already; a world clip is the
// world folder's file.
std::optional<fs::path> MakeClip(const fs::path& folder, const Clip& clip, std::string& error) {
    if (!clip.worldFile.empty()) {
        return folder / clip.worldFile;
    }
    const fs::path path = folder / (clip.name + clip.extension);
    if (fs::exists(path)) {
        return path;
    }
    // A name of this run's own, so that two runs over one corpus never write
    // into each other's clip.
    const fs::path partial = path.string() + ".part-" + std::to_string(::getpid());
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), clip.make.begin(), clip.make.end());
    command.insert(command.end(), {"-t", std::to_string(clip.seconds), partial.string()});
    const platform::ChildRun made = platform::RunToEnd(command);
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

// The ffmpeg runs of a job, as its progress reports each pass's start.
struct PassCounts {
    int audio = 0;
    int first = 0;
    int second = 0;
    [[nodiscard]] int Total() const { return audio + first + second; }
};

class PassCounter {
public:
    void Seen(const fit::JobProgress& progress) {
        if (progress.state == last_.state && progress.tryNumber == last_.tryNumber) {
            return;
        }
        last_ = progress;
        switch (progress.state) {
        case fit::JobState::AudioPass:
            ++counts_.audio;
            break;
        case fit::JobState::FirstPass:
            ++counts_.first;
            break;
        case fit::JobState::SecondPass:
            ++counts_.second;
            break;
        default:
            break;
        }
    }
    [[nodiscard]] const PassCounts& Counts() const { return counts_; }

private:
    fit::JobProgress last_;
    PassCounts counts_;
};

// A plain two-pass encode of the source at a video rate, with the encoder's
// options of the table, and its audio encoded in the second pass as the
// container usually holds it: what a user who knew the rate would run. Its
// wall time, or nothing when it failed.
std::optional<double> PlainTwoPassSeconds(const fs::path& source, const fs::path& folder,
                                          const ContainerChoice& container,
                                          const std::string& preset, Int128 videoKbps) {
    const budget::ContainerFacts& facts = budget::FactsOf(container.container);
    const budget::VideoCodecFacts& codec =
        budget::FactsOf(budget::DefaultVideoCodec(container.container));
    const fs::path log = folder / "plain-pass";
    const auto video = [&](int pass) {
        std::vector<std::string> options{"-c:v",     std::string(codec.encoder),
                                         "-b:v",     budget::ToDecimalString(videoKbps) + "k",
                                         "-pix_fmt", "yuv420p"};
        if (codec.ffmpegPasses) {
            options.insert(options.end(),
                           {"-pass", std::to_string(pass), "-passlogfile", log.string()});
        }
        const std::vector<std::string> own = codec.passOptions(pass, preset, videoKbps * 1000, log);
        options.insert(options.end(), own.begin(), own.end());
        return options;
    };
    const auto pass = [&](int number, std::vector<std::string> tail) {
        std::vector<std::string> command{"ffmpeg", "-nostdin", "-v",           "error",
                                         "-y",     "-i",       source.string()};
        const std::vector<std::string> options = video(number);
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), tail.begin(), tail.end());
        return platform::RunToEnd(command).exit.Succeeded();
    };
    const fs::path output = folder / ("plain" + container.extension);
    const auto started = std::chrono::steady_clock::now();
    const bool done = pass(1, {"-an", "-f", "null", "-"}) &&
                      pass(2, {"-c:a", std::string(facts.audioEncoder), "-b:a",
                               budget::ToDecimalString(facts.audioBitsPerSecond), "-f",
                               std::string(facts.muxer), output.string()});
    const double seconds = SecondsSince(started);
    std::error_code ignored;
    fs::remove(output, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.path().filename().string().starts_with("plain-pass")) {
            fs::remove(entry.path(), ignored);
        }
    }
    return done ? std::optional<double>(seconds) : std::nullopt;
}

struct CaseResult {
    std::string corpus;
    std::string clip;
    std::string content;
    int height = 0;
    int seconds = 0;
    std::string preset;
    ContainerChoice container;
    std::string limitName;
    Int128 limitBytes = 0;
    std::optional<std::string> refusal; // the plan's, when there is no job
    fit::JobEnd end = fit::JobEnd::Cancelled;
    std::string message;
    std::vector<fit::TryRecord> tries;
    PassCounts passes;
    std::int64_t keptBytes = 0; // measured on disk, when Fitted
    double elapsedSeconds = 0;
    std::optional<double> plainSeconds; // the plain two-pass encode at the kept rate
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
    // The first try's bytes beyond the limit less the margin, of the limit:
    // the least margin that fits it.
    [[nodiscard]] std::optional<double> FirstBeyondBudget() const {
        if (tries.empty()) {
            return std::nullopt;
        }
        const double limit = static_cast<double>(limitBytes);
        const double budget = limit * (1.0 - marginPercent / 100.0);
        return (static_cast<double>(tries.front().bytes) - budget) / limit;
    }
    [[nodiscard]] std::optional<double> TimeRatio() const {
        if (!plainSeconds || *plainSeconds <= 0) {
            return std::nullopt;
        }
        return elapsedSeconds / *plainSeconds;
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

struct CaseSpec {
    const Clip* clip = nullptr;
    fs::path path;
    const fit::SourceMedia* source = nullptr;
    ContainerChoice container;
    LimitChoice limit;
    Int128 limitBytes = 0;
    std::string preset;
};

CaseResult RunCase(const Options& options, const fs::path& folder, const CaseSpec& entry) {
    const fit::SourceMedia& source = *entry.source;
    const ContainerChoice& container = entry.container;
    CaseResult result;
    result.corpus = entry.clip->corpus;
    result.clip = entry.clip->name;
    result.content = entry.clip->content;
    result.height = source.video.height;
    result.seconds = entry.clip->seconds > 0
                         ? entry.clip->seconds
                         : static_cast<int>(ToDouble(source.durationSeconds) + 0.5);
    result.preset = entry.preset;
    result.container = container;
    result.limitName = entry.limit.name;
    result.limitBytes = entry.limitBytes;
    result.marginPercent = ToDouble(options.marginPercent);

    fit::FitRequest request;
    request.source = source.path;
    request.output = folder / ("out" + container.extension);
    request.container = container.container;
    request.limitBytes = entry.limitBytes;
    request.limitName = entry.limit.name;
    request.marginPercent = options.marginPercent;
    request.audio = {{fit::AudioChoice::Encode, AudioBitsPerSecondFor(container.container)}};
    request.encoderPreset = entry.preset;
    request.replaceOutput = true;

    auto planned = fit::PlanFit(request, source);
    if (const auto* refusal = std::get_if<fit::PlanRefusal>(&planned)) {
        result.refusal = refusal->message;
        return result;
    }
    const fit::FitPlan plan = std::get<fit::FitPlan>(std::move(planned));

    std::vector<std::string> notes;
    PassCounter passes;
    fit::JobEvents events;
    events.note = [&](const std::string& line) { notes.push_back(line); };
    events.progress = [&](const fit::JobProgress& progress) { passes.Seen(progress); };
    const auto started = std::chrono::steady_clock::now();
    fit::FitJob job(request, plan, std::move(events));
    job.Start();
    fit::RunFitJob(job, -1, [] { return stopSignal != 0; });
    result.elapsedSeconds = SecondsSince(started);
    result.passes = passes.Counts();

    const fit::JobResult& outcome = job.Result();
    result.end = outcome.end;
    result.message = outcome.message;
    result.tries = outcome.tries;
    std::error_code error;
    if (outcome.end == fit::JobEnd::Fitted) {
        result.keptBytes = static_cast<std::int64_t>(fs::file_size(request.output, error));
    }

    const std::optional<std::vector<std::int64_t>> audio = EncodedAudioOf(notes);
    const auto kept =
        std::find_if(result.tries.begin(), result.tries.end(), [&](const fit::TryRecord& record) {
            return record.fits && record.bytes == result.keptBytes;
        });
    if (audio && !result.tries.empty()) {
        const budget::StreamSet streams = fit::WithMeasuredAudio(plan, *audio);
        const auto partsAt = [&](Int128 kbps) { return budget::PartsAt(streams, kbps * 1000); };
        const fit::TryRecord& first = result.tries.front();
        const budget::FileParts parts = partsAt(first.videoKbps);
        const Rational beside = parts.Total() - parts.video;
        result.firstMiss = ToDouble((Rational(first.bytes) - beside) / parts.video) - 1.0;
        result.firstBitsPerPixel = ToDouble(fit::BitsPerPixel(plan, first.videoKbps));
        if (result.keptBytes > 0) {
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
    if (options.plain && kept != result.tries.end() && stopSignal == 0) {
        result.plainSeconds =
            PlainTwoPassSeconds(entry.path, folder, container, entry.preset, kept->videoKbps);
    }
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

std::string CaseHead(const CaseResult& result) {
    char text[160];
    std::snprintf(text, sizeof text, "%-8s %-20s %-4s %-9s %11s B  ", result.preset.c_str(),
                  result.clip.c_str(), result.container.label.c_str(), result.limitName.c_str(),
                  budget::ToGroupedString(static_cast<std::int64_t>(result.limitBytes)).c_str());
    return text;
}

void PrintCase(const CaseResult& result) {
    std::string line = CaseHead(result);
    if (result.refusal) {
        std::printf("%srefused: %s\n", line.c_str(), result.refusal->c_str());
        return;
    }
    line += Format("%.3f", result.firstBitsPerPixel) + " bpp  " + TriesText(result);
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
    line += Format("  runs %.0f", result.passes.Total());
    line += Format("  %.1f s", result.elapsedSeconds);
    if (const std::optional<double> ratio = result.TimeRatio()) {
        line += Format(" (%.2fx plain)", *ratio);
    }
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

std::string MeanRangeText(const Figures& figures) {
    if (figures.count == 0) {
        return "-";
    }
    return SignedPercentText(figures.Mean()) + " " + SignedPercentText(figures.least) + " " +
           SignedPercentText(figures.most);
}

using CaseGroup = std::vector<const CaseResult*>;

// The cases that ran a job.
CaseGroup Jobs(const std::vector<CaseResult>& results) {
    CaseGroup jobs;
    for (const CaseResult& result : results) {
        if (!result.refusal) {
            jobs.push_back(&result);
        }
    }
    return jobs;
}

// The figures of a group of cases. Fill and misses leave out the saturated.
struct GroupFigures {
    int cases = 0;
    int fitted = 0;
    int firstFits = 0;
    int saturated = 0;
    Figures tries; // until one fits
    Figures runs;  // ffmpeg runs of the job: audio pass, first pass, second passes
    Figures audioRuns;
    Figures firstRuns;
    Figures secondRuns;
    Figures fill;
    Figures firstMiss;
    Figures firstBeyondBudget;
    Figures keptVideoMiss;      // the kept file's video packets against the plan
    Figures containerOverCount; // modelled less measured container bytes, of the limit
    Figures timeRatio;          // the job's wall time over the plain encode's
    double seconds = 0;

    explicit GroupFigures(const CaseGroup& group) {
        for (const CaseResult* result : group) {
            ++cases;
            firstFits += result->FirstFits() ? 1 : 0;
            fitted += result->Fitted() ? 1 : 0;
            seconds += result->elapsedSeconds;
            runs.Add(result->passes.Total());
            audioRuns.Add(result->passes.audio);
            firstRuns.Add(result->passes.first);
            secondRuns.Add(result->passes.second);
            if (const std::optional<int> until = result->TriesUntilFit()) {
                tries.Add(*until);
            }
            if (const std::optional<double> ratio = result->TimeRatio()) {
                timeRatio.Add(*ratio);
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
            if (const std::optional<double> beyond = result->FirstBeyondBudget()) {
                firstBeyondBudget.Add(*beyond);
            }
            if (result->keptSplit && result->keptPlannedVideoBytes > 0) {
                keptVideoMiss.Add(static_cast<double>(result->keptSplit->video) /
                                      result->keptPlannedVideoBytes -
                                  1.0);
            }
        }
    }
};

// Cases grouped by a key, in the key's order.
template <typename Key>
std::vector<std::pair<std::string, CaseGroup>>
GroupedBy(const CaseGroup& jobs, const std::function<Key(const CaseResult&)>& key,
          const std::function<std::string(const Key&)>& label) {
    std::map<Key, CaseGroup> groups;
    for (const CaseResult* result : jobs) {
        groups[key(*result)].push_back(result);
    }
    std::vector<std::pair<std::string, CaseGroup>> labelled;
    for (const auto& [value, cases] : groups) {
        labelled.emplace_back(label(value), cases);
    }
    return labelled;
}

// The rows of one table: each container, all, then each content, height and
// duration; an empty group is a blank line.
std::vector<std::pair<std::string, CaseGroup>> Rows(const CaseGroup& jobs) {
    std::vector<std::pair<std::string, CaseGroup>> rows;
    for (const ContainerChoice& container : AllContainers()) {
        CaseGroup cases;
        std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(cases), [&](const auto* result) {
            return result->container.container == container.container;
        });
        if (!cases.empty()) {
            rows.emplace_back(container.label, cases);
        }
    }
    rows.emplace_back("all", jobs);
    rows.emplace_back("", CaseGroup{});
    const auto append = [&](auto groups) { rows.insert(rows.end(), groups.begin(), groups.end()); };
    append(GroupedBy<std::string>(
        jobs, [](const CaseResult& result) { return result.content; },
        [](const std::string& content) { return content; }));
    append(GroupedBy<int>(
        jobs, [](const CaseResult& result) { return result.height; },
        [](const int& height) { return std::to_string(height) + "p"; }));
    append(GroupedBy<int>(
        jobs, [](const CaseResult& result) { return result.seconds; },
        [](const int& seconds) { return std::to_string(seconds) + " s"; }));
    return rows;
}

// The tables' sets: each corpus at each preset.
std::vector<std::pair<std::string, CaseGroup>> Sets(const std::vector<CaseResult>& results) {
    return GroupedBy<std::pair<std::string, std::string>>(
        Jobs(results),
        [](const CaseResult& result) { return std::make_pair(result.corpus, result.preset); },
        [](const std::pair<std::string, std::string>& key) {
            return key.first + " corpus, preset " + key.second;
        });
}

void PrintSummary(const std::string& title, const CaseGroup& jobs) {
    const auto rows = Rows(jobs);
    std::printf("\n== %s\n%-10s %-7s %-8s %-11s %-22s %-19s %-5s %-27s %s\n", title.c_str(), "",
                "fits", "1st fits", "tries m/max", "ffmpeg runs a+1+2 max", "fill mean / min",
                "satur", "1st-try miss mean min max", "time, x plain mean max");
    for (const auto& [label, cases] : rows) {
        if (cases.empty()) {
            std::printf("\n");
            continue;
        }
        const GroupFigures f(cases);
        const std::string runs =
            Format("%.2f", f.runs.Mean()) + " (" + Format("%.1f", f.audioRuns.Mean()) + "+" +
            Format("%.1f", f.firstRuns.Mean()) + "+" + Format("%.2f", f.secondRuns.Mean()) + ") " +
            Format("%.0f", f.runs.most);
        const std::string time = Format("%.0f s, ", f.seconds) +
                                 (f.timeRatio.count == 0 ? std::string("-")
                                                         : Format("%.2f", f.timeRatio.Mean()) +
                                                               Format(" %.2f", f.timeRatio.most));
        std::printf("%-10s %3d/%-3d %3d/%-3d  %4.2f %3.0f   %-22s %-19s %4d  %-27s %s\n",
                    label.c_str(), f.fitted, f.cases, f.firstFits, f.cases, f.tries.Mean(),
                    f.tries.most, runs.c_str(), MeanMinText(f.fill).c_str(), f.saturated,
                    MeanRangeText(f.firstMiss).c_str(), time.c_str());
    }
    std::printf("\n%-10s %-28s %-28s %s\n", "", "kept video vs plan", "container model over",
                "1st try beyond its budget");
    for (const auto& [label, cases] : rows) {
        if (cases.empty()) {
            std::printf("\n");
            continue;
        }
        const GroupFigures f(cases);
        std::printf("%-10s %-28s %-28s %s\n", label.c_str(), MeanRangeText(f.keptVideoMiss).c_str(),
                    MeanRangeText(f.containerOverCount).c_str(),
                    MeanRangeText(f.firstBeyondBudget).c_str());
    }
    std::printf("(fill and misses over the cases that do not saturate; saturated: a first try "
                "whose video packets are below %.0f %% of the planned video; x plain: the job's "
                "wall time over a plain two-pass encode at the kept rate; container model over "
                "and beyond its budget (the limit less the margin): of the limit)\n",
                kSaturatedBelow * 100);
}

void PrintFirstTryMisses(const CaseGroup& jobs) {
    std::printf("\nFirst tries over the limit:\n");
    int count = 0;
    for (const CaseResult* result : jobs) {
        if (!result->FirstFits()) {
            ++count;
            std::printf("  %s%s%s\n", CaseHead(*result).c_str(),
                        result->tries.empty()
                            ? "no try"
                            : PercentText(static_cast<double>(result->tries.front().bytes) /
                                          static_cast<double>(result->limitBytes))
                                  .c_str(),
                        result->firstMiss
                            ? ("  miss " + SignedPercentText(*result->firstMiss)).c_str()
                            : "");
        }
    }
    if (count == 0) {
        std::printf("  none\n");
    }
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

Estimate EstimateAt(const CaseGroup& jobs, double percent, double rateSeconds) {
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

bool MeetsAims(int firstFits, int cases, const Figures& fill) {
    return cases > 0 && firstFits >= kAimFirstFitShare * cases && fill.count > 0 &&
           fill.Mean() >= kAimMeanFill;
}

void PrintMarginEstimates(const CaseGroup& jobs) {
    const std::vector<double> percents{0.0, 0.2, 0.25, 0.3, 0.4, 0.5, 0.75, 1.0, 1.5};
    const std::vector<double> rateSeconds{0.0, 0.05, 0.1, 0.2};
    std::printf("\nOther margins on the same first tries (estimated): margin = p %% of the limit "
                "+ s seconds of the total rate;\neach cell: first tries that fit, mean fill / min "
                "fill over the cases that do not saturate; * meets the aims\n%-6s",
                "p \\ s");
    for (const double seconds : rateSeconds) {
        std::printf("  %-26s", Format("%.2f s", seconds).c_str());
    }
    std::printf("\n");
    for (const double percent : percents) {
        std::printf("%-6s", Format("%.2f", percent).c_str());
        for (const double seconds : rateSeconds) {
            const Estimate estimate = EstimateAt(jobs, percent, seconds);
            std::printf("  %c%3d/%-3d %-19s",
                        MeetsAims(estimate.firstFits, estimate.cases, estimate.fill) ? '*' : ' ',
                        estimate.firstFits, estimate.cases, MeanMinText(estimate.fill).c_str());
        }
        std::printf("\n");
    }
}

void PrintAims(const CaseGroup& jobs) {
    const GroupFigures f(jobs);
    const auto mark = [](bool met) { return met ? "met" : "NOT MET"; };
    std::printf("Aims: every file fits: %d of %d, %s; the first try fits in 39 of 40: %d of %d, "
                "%s; mean fill at least 98.5 %%: %s, %s\n",
                f.fitted, f.cases, mark(f.fitted == f.cases), f.firstFits, f.cases,
                mark(f.firstFits >= kAimFirstFitShare * f.cases),
                f.fill.count == 0 ? "-" : PercentText(f.fill.Mean()).c_str(),
                mark(f.fill.count > 0 && f.fill.Mean() >= kAimMeanFill));
    if (f.firstBeyondBudget.count > 0) {
        std::printf("The first try beyond its budget (the limit less the margin), of the limit: "
                    "mean %s, most %s (the least margin that fits every first try)\n",
                    SignedPercentText(f.firstBeyondBudget.Mean()).c_str(),
                    SignedPercentText(f.firstBeyondBudget.most).c_str());
    }
}

// One line per corpus, preset and container, last, where a short tail of the
// output shows it.
void PrintOverview(const std::vector<CaseResult>& results) {
    std::printf("\n%-36s %-5s %-8s %-19s %-11s %s\n", "corpus, preset, container", "fits",
                "1st fits", "fill mean / min", "ffmpeg runs", "x plain mean");
    for (const auto& [title, jobs] : Sets(results)) {
        for (const auto& [label, cases] : Rows(jobs)) {
            if (cases.empty()) {
                break; // the containers and all come first
            }
            const GroupFigures f(cases);
            std::printf("%-36s %2d/%-2d %3d/%-3d  %-19s %-11s %s\n", (title + ", " + label).c_str(),
                        f.fitted, f.cases, f.firstFits, f.cases, MeanMinText(f.fill).c_str(),
                        Format("%.2f", f.runs.Mean()).c_str(),
                        f.timeRatio.count == 0 ? "-" : Format("%.2f", f.timeRatio.Mean()).c_str());
        }
    }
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
    if (options->listClips) {
        for (const Clip& clip : options->clips) {
            std::printf("%s corpus: %s\n", clip.corpus.c_str(), clip.name.c_str());
        }
        return 0;
    }
    if (options->help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    const platform::ChildRun version = platform::RunToEnd({"ffmpeg", "-version"});
    std::printf("%s; margin %s %%; audio %s kbit/s (webm %s)\n", FirstLine(version.out).c_str(),
                budget::ToFixedString(options->marginPercent, 2).c_str(),
                budget::ToDecimalString(AudioBitsPerSecondFor(Container::Mp4) / 1000).c_str(),
                budget::ToDecimalString(AudioBitsPerSecondFor(Container::Webm) / 1000).c_str());
    // The encoders' options as measured, from the table the engine asks (at
    // 1000 kbit/s, for those bound to the rate).
    for (const PresetChoice& preset : options->presets) {
        for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
            std::string text;
            for (const int pass : {1, 2}) {
                text += " | pass " + std::to_string(pass) + ":";
                for (const std::string& option :
                     codec.passOptions(pass, preset.name, 1000000, "pass")) {
                    text += " " + option;
                }
            }
            std::printf("preset %s, %s at 1000k%s\n", preset.name.c_str(),
                        std::string(codec.encoder).c_str(), text.c_str());
        }
    }
    std::printf("per case: first try's bits per pixel; tries (video rate, bytes); kept file's "
                "fill of the limit; first-try miss = (file - measured audio - modelled "
                "container) / planned video - 1; (kept file: video packets vs planned, container "
                "bytes measured/modelled); ffmpeg runs; wall time, and over a plain two-pass "
                "encode at the kept rate\n\n");
    std::fflush(stdout);

    // The clips go to the corpus folder when one is named; the jobs' outputs
    // always to a folder of this run's own.
    const TemporaryFolder work;
    const fs::path corpus = options->corpus.value_or(work.Path());
    fs::create_directories(corpus);
    const auto chosen = [&](const bench::WorldClip& world) {
        return std::any_of(options->clips.begin(), options->clips.end(),
                           [&](const Clip& clip) { return clip.worldFile == world.file; });
    };
    if (options->world && !bench::HaveWorldCorpus(*options->world, chosen, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    std::vector<CaseResult> results;
    std::map<std::string, std::pair<fs::path, fit::SourceMedia>> sources;
    for (const PresetChoice& preset : options->presets) {
        for (const Clip& clip : options->clips) {
            if (stopSignal != 0) {
                break;
            }
            auto source = sources.find(clip.name);
            if (source == sources.end()) {
                const auto made = std::chrono::steady_clock::now();
                const std::optional<fs::path> path =
                    MakeClip(clip.worldFile.empty() ? corpus : *options->world, clip, error);
                if (!path) {
                    std::printf("%s: could not be made: %s\n", clip.name.c_str(), error.c_str());
                    return 1;
                }
                fit::ProbeResult probed = fit::ProbeSource(path->string());
                if (!probed.HasValue()) {
                    std::printf("%s: %s\n", path->c_str(), probed.Error().message.c_str());
                    return 1;
                }
                std::printf("-- %s (%s corpus): %s B (%.1f s to make and probe)\n",
                            clip.name.c_str(), clip.corpus.c_str(),
                            budget::ToGroupedString(probed->fileBytes).c_str(), SecondsSince(made));
                source = sources.emplace(clip.name, std::make_pair(*path, *probed)).first;
            }
            const std::vector<ContainerChoice>& containers =
                options->containers          ? *options->containers
                : !preset.containers.empty() ? preset.containers
                                             : clip.containers;
            for (const ContainerChoice& container : containers) {
                if (!preset.containers.empty() &&
                    std::none_of(
                        clip.containers.begin(), clip.containers.end(),
                        [&](const auto& own) { return own.container == container.container; })) {
                    continue;
                }
                for (const LimitChoice& limit : options->limits) {
                    const std::optional<Int128> bytes =
                        LimitBytesFor(limit, source->second.second, container.container);
                    if (!bytes || stopSignal != 0) {
                        continue;
                    }
                    const CaseSpec entry{
                        &clip,  source->second.first, &source->second.second, container, limit,
                        *bytes, preset.name};
                    results.push_back(RunCase(*options, work.Path(), entry));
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
    for (const auto& [title, jobs] : Sets(results)) {
        PrintSummary(title, jobs);
        PrintFirstTryMisses(jobs);
        PrintMarginEstimates(jobs);
        PrintAims(jobs);
    }
    PrintOverview(results);

    const CaseGroup jobs = Jobs(results);
    const bool allFit = std::all_of(jobs.begin(), jobs.end(),
                                    [](const CaseResult* result) { return result->Fitted(); });
    return allFit && stopSignal == 0 ? 0 : 1;
}
