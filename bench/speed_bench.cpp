// How fast each video encoder's passes run at each preset word, in pixels
// encoded per second (frames per second times the picture's pixels), over a
// noisy synthetic clip made with ffmpeg's lavfi sources. The figures feed
// the Fit window's estimate of a job's time (fitwindow/encodetime.cpp).
//
//   speed_bench [--seconds 6] [--size 640x360] [--threads 4] [--repeat 1] [--codec h264]
//
// With --repeat, each pass's fastest run is kept: on a shared machine the
// slower ones measure the other jobs.

#include "childprocess.h"
#include "mediaformats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillmere;

namespace {

struct Options {
    int seconds = 6;
    int width = 640;
    int height = 360;
    int threads = 4;
    int repeat = 1;
    std::string codec; // every codec when empty
};

// Seconds an ffmpeg run takes, or a negative figure when it failed.
double Timed(const std::vector<std::string>& command) {
    const auto start = std::chrono::steady_clock::now();
    const platform::ChildRun run = platform::RunToEnd(command);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!run.exit.Succeeded()) {
        std::fprintf(stderr, "failed: %s\n",
                     run.started ? run.err.c_str() : run.startError.c_str());
        return -1;
    }
    return took.count();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string word = argv[i];
        if (word == "--seconds") {
            options.seconds = std::stoi(argv[i + 1]);
        } else if (word == "--threads") {
            options.threads = std::stoi(argv[i + 1]);
        } else if (word == "--repeat") {
            options.repeat = std::max(1, std::stoi(argv[i + 1]));
        } else if (word == "--codec") {
            options.codec = argv[i + 1];
        } else if (word == "--size" &&
                   std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2) {
        } else {
            std::fprintf(stderr, "usage: speed_bench [--seconds N] [--size WxH] [--threads N] "
                                 "[--repeat N] [--codec NAME]\n");
            return 2;
        }
    }
    const fs::path folder =
        fs::temp_directory_path() / ("speed_bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const fs::path clip = folder / "clip.mkv";
    if (Timed({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
               "testsrc2=size=" + size + ":rate=30,noise=alls=20:allf=t", "-t",
               std::to_string(options.seconds), "-c:v", "libx264", "-preset", "ultrafast", "-qp",
               "12", clip.string()}) < 0) {
        return 1;
    }
    const double pixels = 30.0 * options.seconds * options.width * options.height;
    const std::string rate = "1000000";
    std::printf("%s, %d s at 30 fps, %d threads, -b:v %s, fastest of %d; Mpixel/s per pass\n",
                size.c_str(), options.seconds, options.threads, rate.c_str(), options.repeat);
    std::printf("%-8s %-10s %10s %10s\n", "codec", "preset", "pass 1", "pass 2");
    for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
        if (!options.codec.empty() && codec.name != options.codec) {
            continue;
        }
        for (const std::string_view preset : budget::kEncoderPresets) {
            double seconds[2] = {0, 0};
            for (int pass = 1; pass <= 2; ++pass) {
                std::vector<std::string> command{"ffmpeg",      "-nostdin",
                                                 "-v",          "error",
                                                 "-y",          "-i",
                                                 clip.string(), "-an",
                                                 "-c:v",        std::string(codec.encoder),
                                                 "-b:v",        rate,
                                                 "-threads",    std::to_string(options.threads)};
                for (std::string& option : codec.passOptions(pass, preset, 1'000'000)) {
                    command.push_back(std::move(option));
                }
                command.insert(command.end(),
                               {"-pass", std::to_string(pass), "-passlogfile",
                                (folder / "pass").string(), "-f",
                                pass == 1 ? std::string("null") : std::string("matroska"),
                                pass == 1 ? std::string("-") : (folder / "out.mkv").string()});
                for (int run = 0; run < options.repeat; ++run) {
                    const double took = Timed(command);
                    if (took < 0) {
                        return 1;
                    }
                    seconds[pass - 1] = run == 0 ? took : std::min(seconds[pass - 1], took);
                }
            }
            std::printf("%-8s %-10s %10.2f %10.2f\n", std::string(codec.name).c_str(),
                        std::string(preset).c_str(), pixels / seconds[0] / 1e6,
                        pixels / seconds[1] / 1e6);
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
