// Reading a source, timed against ffprobe's own description of the same file.
// For each file, round by round (so that the three share the machine's load
// alike):
//   describe  ffprobe -show_format -show_streams, a program run of its own:
//             the least any reading can cost, the baseline;
//   listing   ffprobe's packet listing alone, another program run: what a
//             reading of every packet adds to it;
//   ours      ProbeSource, as quillmere-calc --explain reads the file.
// It prints the fastest and the median wall time of each in ms, the CPU time
// (ours counts its children and itself), and ours against the baseline.
//
// Usage: probe_bench [--rounds N] [--make DIR] FILE...
// --make DIR first makes DIR/camera.mp4 and DIR/camera.mkv, about 1 GB each
// (1080p30 H.264 at about 38 Mbit/s with 192 kbit/s AAC, 210 s), and
// DIR/camera.webm (a 10 s clip of 1080p30 VP9 at 40 Mbit/s with Opus, looped
// to 200 s), unless they are there; the files are then read with the others.
// The Matroska and WebM files are read from their block headers.

#include "childprocess.h"
#include "sourceprobe.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace fit = quillmere::fit;
namespace platform = quillmere::platform;

struct Times {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
};

double CpuMsOf(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double AllCpuMs() {
    return CpuMsOf(RUSAGE_SELF) + CpuMsOf(RUSAGE_CHILDREN);
}

// Times `work`, which says whether it succeeded.
template <typename Work> bool Time(Times& times, Work work) {
    const double cpu = AllCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    times.wallMs.push_back(wall.count());
    times.cpuMs.push_back(AllCpuMs() - cpu);
    return ok;
}

double Fastest(std::vector<double> values) {
    return *std::min_element(values.begin(), values.end());
}
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool RunQuietly(const std::vector<std::string>& argv) {
    std::size_t bytes = 0;
    const platform::ChildRun run =
        platform::RunToEnd(argv, [&bytes](std::string_view piece) { bytes += piece.size(); });
    return run.started && run.exit.Succeeded() && bytes > 0;
}

bool MakeCameraFiles(const fs::path& folder, std::vector<std::string>& files) {
    fs::create_directories(folder);
    const fs::path mp4 = folder / "camera.mp4";
    const fs::path mkv = folder / "camera.mkv";
    if (!fs::exists(mp4)) {
        std::printf("making %s (about 1 GB)...\n", mp4.c_str());
        std::fflush(stdout);
        const platform::ChildRun made = platform::RunToEnd(
            {"nice",      "-n",        "10",       "ffmpeg",
             "-v",        "error",     "-nostdin", "-y",
             "-f",        "lavfi",     "-i",       "testsrc2=size=1920x1080:rate=30",
             "-f",        "lavfi",     "-i",       "sine=sample_rate=48000",
             "-t",        "210",       "-c:v",     "libx264",
             "-preset",   "ultrafast", "-b:v",     "80M",
             "-maxrate",  "80M",       "-bufsize", "40M",
             "-threads",  "4",         "-c:a",     "aac",
             "-b:a",      "192k",      "-ac",      "2",
             mp4.string()});
        if (!made.exit.Succeeded()) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", made.err.c_str());
            return false;
        }
    }
    if (!fs::exists(mkv)) {
        const platform::ChildRun made =
            platform::RunToEnd({"nice", "-n", "10", "ffmpeg", "-v", "error", "-nostdin", "-y", "-i",
                                mp4.string(), "-c", "copy", mkv.string()});
        if (!made.exit.Succeeded()) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", made.err.c_str());
            return false;
        }
    }
    const fs::path webm = folder / "camera.webm";
    if (!fs::exists(webm)) {
        std::printf("making %s (about 1 GB)...\n", webm.c_str());
        std::fflush(stdout);
        const fs::path clip = folder / "camera-clip.webm";
        // Noise keeps VP9 at the rate asked, as a camera's grain does.
        platform::ChildRun made = platform::RunToEnd(
            {"nice",      "-n",         "10",         "ffmpeg",
             "-v",        "error",      "-nostdin",   "-y",
             "-f",        "lavfi",      "-i",         "testsrc2=size=1920x1080:rate=30",
             "-f",        "lavfi",      "-i",         "sine=sample_rate=48000",
             "-t",        "10",         "-vf",        "noise=alls=12:allf=t",
             "-c:v",      "libvpx-vp9", "-deadline",  "realtime",
             "-cpu-used", "8",          "-row-mt",    "1",
             "-threads",  "4",          "-b:v",       "40M",
             "-minrate",  "40M",        "-maxrate",   "40M",
             "-bufsize",  "20M",        "-c:a",       "libopus",
             "-b:a",      "128k",       clip.string()});
        if (made.exit.Succeeded()) {
            made = platform::RunToEnd({"nice", "-n", "10", "ffmpeg", "-v", "error", "-nostdin",
                                       "-y", "-stream_loop", "19", "-i", clip.string(), "-c",
                                       "copy", webm.string()});
        }
        std::error_code ignored;
        fs::remove(clip, ignored);
        if (!made.exit.Succeeded()) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", made.err.c_str());
            return false;
        }
    }
    files.push_back(mp4.string());
    files.push_back(mkv.string());
    files.push_back(webm.string());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::optional<fs::path> make;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--make" && i + 1 < argc) {
            make = argv[++i];
        } else if (argument.starts_with("-")) {
            std::fputs("usage: probe_bench [--rounds N] [--make DIR] FILE...\n", stderr);
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (make && !MakeCameraFiles(*make, files)) {
        return 1;
    }
    if (files.empty()) {
        std::fputs("usage: probe_bench [--rounds N] [--make DIR] FILE...\n", stderr);
        return 2;
    }
    std::printf("%d rounds; wall ms fastest / median, CPU ms median\n", rounds);
    int failures = 0;
    for (const std::string& file : files) {
        Times describe;
        Times listing;
        Times ours;
        std::string oursSaid;
        for (int round = 0; round < rounds; ++round) {
            const bool described =
                Time(describe, [&] { return RunQuietly(fit::DescribeCommand("ffprobe", file)); });
            const bool listed = Time(
                listing, [&] { return RunQuietly(fit::PacketListingCommand("ffprobe", file)); });
            const bool read = Time(ours, [&] {
                const fit::ProbeResult result = fit::ProbeSource(file);
                if (!result.HasValue()) {
                    oursSaid = result.Error().message;
                }
                return result.HasValue();
            });
            if (!described || !listed || !read) {
                std::fprintf(stderr, "%s: a run failed %s\n", file.c_str(), oursSaid.c_str());
                ++failures;
                break;
            }
        }
        if (ours.wallMs.size() < static_cast<std::size_t>(rounds)) {
            continue;
        }
        std::error_code ignored;
        std::printf("%s (%.0f MB)\n", file.c_str(),
                    static_cast<double>(fs::file_size(file, ignored)) / 1e6);
        const auto row = [](const char* name, const Times& times) {
            std::printf("  %-9s %8.0f / %8.0f ms   CPU %8.0f ms\n", name, Fastest(times.wallMs),
                        Median(times.wallMs), Median(times.cpuMs));
        };
        row("describe", describe);
        row("listing", listing);
        row("ours", ours);
        std::printf("  ours / describe: %.2fx fastest, %.2fx median, %.2fx CPU\n",
                    Fastest(ours.wallMs) / Fastest(describe.wallMs),
                    Median(ours.wallMs) / Median(describe.wallMs),
                    Median(ours.cpuMs) / Median(describe.cpuMs));
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
