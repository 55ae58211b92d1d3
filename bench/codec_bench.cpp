// The video codecs against each other: each synthetic clip made to fit one
// limit in every codec by the engine's own job (into Matroska, which holds
// them all, with --fill so that every kept file is close to the same size),
// and the kept file's SSIM, size, tries and the job's wall time, against
// H.264's. A benchmark, not a test: the figures are for reading.
//
//   codec_bench [--preset NAME] [--seconds N] [--kbps N]
//
// Run it with nice: AV1 at medium takes a few minutes of CPU over the clips.

#include "childprocess.h"
#include "fitjob.h"
#include "mediaformats.h"
#include "sourceprobe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quillmere;
using budget::Rational;

struct Clip {
    const char* name;
    const char* source; // lavfi
};

// Three kinds of picture: camera-like noise over motion, fine detail that
// zooms, and flat graphics that move.
constexpr Clip kClips[] = {
    {"noise", "testsrc2=size=480x270:rate=25,noise=alls=20:allf=t"},
    {"mandelbrot", "mandelbrot=size=480x270:rate=25"},
    {"graphics", "testsrc2=size=480x270:rate=25"},
};

struct Row {
    std::string clip;
    std::string codec;
    bool fitted = false;
    std::int64_t bytes = 0;
    int tries = 0;
    double firstPercent = 0; // the first try's bytes, as a share of the limit
    std::optional<double> ssim;
    double seconds = 0;
    std::string message;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Row RunCodec(const fit::SourceMedia& source, const fs::path& folder, const Clip& clip,
             budget::VideoCodec codec, const std::string& preset, std::int64_t limit) {
    Row row;
    row.clip = clip.name;
    row.codec = std::string(budget::FactsOf(codec).label);
    fit::FitRequest request;
    request.source = source.path;
    request.output =
        folder / (std::string(clip.name) + "-" + std::string(budget::FactsOf(codec).name) + ".mkv");
    request.container = budget::Container::Mkv;
    request.videoCodec = codec;
    request.limitBytes = limit;
    request.limitName = "the bench's limit";
    request.marginPercent = budget::kDefaultMarginPercent;
    request.fillPercent = Rational(95);
    request.encoderPreset = preset;
    request.replaceOutput = true;
    auto planned = fit::PlanFit(request, source);
    if (const auto* refusal = std::get_if<fit::PlanRefusal>(&planned)) {
        row.message = refusal->message;
        return row;
    }
    const auto started = std::chrono::steady_clock::now();
    fit::FitJob job(request, std::get<fit::FitPlan>(std::move(planned)), {});
    job.Start();
    fit::RunFitJob(job, -1, {});
    row.seconds = SecondsSince(started);
    const fit::JobResult& result = job.Result();
    row.fitted = result.end == fit::JobEnd::Fitted;
    row.bytes = result.outputBytes;
    row.tries = static_cast<int>(result.tries.size());
    if (!result.tries.empty()) {
        row.firstPercent =
            100.0 * static_cast<double>(result.tries.front().bytes) / static_cast<double>(limit);
    }
    row.ssim = result.pictureSsim;
    row.message = result.message;
    return row;
}

} // namespace

int main(int argc, char** argv) {
    std::string preset(budget::kDefaultPreset);
    int seconds = 4;
    int kbps = 300; // the limit: this rate over the clip, no audio
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string word = argv[i];
        if (word == "--preset" && budget::IsPresetWord(argv[i + 1])) {
            preset = argv[i + 1];
        } else if (word == "--seconds") {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        } else if (word == "--kbps") {
            kbps = std::max(20, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: codec_bench [--preset NAME] [--seconds N] [--kbps N]\n");
            return 2;
        }
    }
    std::string pattern = (fs::temp_directory_path() / "codec-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const std::int64_t limit = static_cast<std::int64_t>(kbps) * 1000 / 8 * seconds;
    std::printf("%d s clips at 480x270, 25 fps, no audio; limit %lld B (%d kbit/s); preset %s; "
                "into Matroska, --fill 95\n",
                seconds, static_cast<long long>(limit), kbps, preset.c_str());
    std::printf("%-10s %-6s %9s %5s %7s %6s %7s %8s %9s\n", "clip", "codec", "bytes", "tries",
                "first %", "SSIM", "vs 264", "seconds", "x 264");
    std::vector<Row> rows;
    for (const Clip& clip : kClips) {
        const fs::path path = folder / (std::string(clip.name) + ".mkv");
        const platform::ChildRun made =
            platform::RunToEnd({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                clip.source, "-t", std::to_string(seconds), "-c:v", "libx264",
                                "-preset", "ultrafast", "-qp", "0", path.string()});
        fit::ProbeResult probed = made.exit.Succeeded() ? fit::ProbeSource(path.string())
                                                        : fit::ProbeResult(fit::ProbeError{});
        if (!probed.HasValue()) {
            std::printf("%s: could not be made or read: %s\n", clip.name, made.err.c_str());
            fs::remove_all(folder);
            return 1;
        }
        std::optional<Row> h264;
        for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
            const Row row = RunCodec(*probed, folder, clip, codec.codec, preset, limit);
            if (codec.codec == budget::VideoCodec::H264) {
                h264 = row;
            }
            if (!row.fitted) {
                std::printf("%-10s %-6s did not fit: %s\n", row.clip.c_str(), row.codec.c_str(),
                            row.message.c_str());
                continue;
            }
            const double ssim = row.ssim.value_or(0);
            const double baseSsim = h264 && h264->ssim ? *h264->ssim : 0;
            std::printf("%-10s %-6s %9lld %5d %7.1f %6.3f %+7.3f %8.1f %9.2f\n", row.clip.c_str(),
                        row.codec.c_str(), static_cast<long long>(row.bytes), row.tries,
                        row.firstPercent, ssim, ssim - baseSsim, row.seconds,
                        h264 && h264->seconds > 0 ? row.seconds / h264->seconds : 0.0);
            std::fflush(stdout);
        }
    }
    fs::remove_all(folder);
    return 0;
}
