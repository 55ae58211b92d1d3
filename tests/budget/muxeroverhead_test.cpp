// The container models against ffmpeg's own muxers. Synthetic streams are
// encoded once, then muxed into each container; the real overhead is the
// file less the packets the encoders made, and the model is evaluated at the
// rates the encoders delivered. The model must never be below the real
// overhead, and on ordinary encodes not far above it.
//
// QUILLMERE_MEDIA_DIR=<folder> keeps the encodes there and reuses them on the
// next run (for working on the models); by default they go to a temporary
// folder that is removed afterwards.

#include "childprocess.h"
#include "targetbudget.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillmere::budget {
namespace {

namespace fs = std::filesystem;

// --- the encodes and muxes ---

enum class Picture { Moving, Still };

struct MuxCase {
    std::string name;
    Container container = Container::None;
    int seconds = 0;
    Int128 fpsNum = 30;
    Int128 fpsDen = 1;
    int tracks = 0;
    Picture picture = Picture::Moving;
    bool allIntra = false;
    bool ordinary = true; // held to 1.25 x real + 4 KiB as well
    // The video muxed from Matroska, in its milliseconds, whatever the
    // container: frames of 33 and 34 ms at 30 fps.
    bool millisecondTicks = false;
};

const char* ContainerName(Container container) {
    switch (container) {
    case Container::Mp4:
        return "Mp4";
    case Container::Mkv:
        return "Mkv";
    case Container::Webm:
        return "Webm";
    case Container::Avi:
        return "Avi";
    case Container::MpegTs:
        return "MpegTs";
    case Container::None:
        break;
    }
    return "None";
}

std::string FpsName(Int128 num, Int128 den) {
    if (den == 1) {
        return std::to_string(static_cast<long long>(num)) + "fps";
    }
    return "23_976fps"; // the only fractional rate in the table
}

MuxCase Case(Container container, int seconds, Int128 fpsNum, Int128 fpsDen, int tracks,
             const std::string& suffix = "") {
    MuxCase row;
    row.container = container;
    row.seconds = seconds;
    row.fpsNum = fpsNum;
    row.fpsDen = fpsDen;
    row.tracks = tracks;
    row.name = std::string(ContainerName(container)) + "_" + std::to_string(seconds) + "s_" +
               FpsName(fpsNum, fpsDen) + "_" + std::to_string(tracks) + "audio" + suffix;
    return row;
}

std::vector<MuxCase> MuxCases() {
    std::vector<MuxCase> rows;
    const Container containers[] = {Container::Mp4, Container::Mkv, Container::Webm, Container::Avi,
                                    Container::MpegTs};
    struct Rate {
        Int128 num;
        Int128 den;
    };
    // The ordinary matrix: durations, two frame rates, 0 to 2 audio tracks,
    // and 60 fps, where frames come more often than audio packets.
    for (const Container container : containers) {
        for (const int seconds : {3, 20, 120}) {
            for (const Rate rate : {Rate{30, 1}, Rate{24000, 1001}}) {
                for (int tracks = 0; tracks <= 2; ++tracks) {
                    rows.push_back(Case(container, seconds, rate.num, rate.den, tracks));
                }
            }
        }
        for (int tracks = 0; tracks <= 2; ++tracks) {
            rows.push_back(Case(container, 20, 60, 1, tracks));
        }
    }
    // Edge cases, held only to being above real: AVI's headers in a clip of
    // a second, a still picture's tiny frames in the transport stream, and
    // Matroska with a keyframe (a Cluster and a CuePoint) for every frame.
    for (int tracks = 0; tracks <= 2; ++tracks) {
        MuxCase row = Case(Container::Avi, 1, 30, 1, tracks);
        row.ordinary = false;
        rows.push_back(row);
    }
    for (const Int128 fps : {30, 60}) {
        for (int tracks = 0; tracks <= 1; ++tracks) {
            MuxCase row = Case(Container::MpegTs, 20, fps, 1, tracks, "_still");
            row.picture = Picture::Still;
            row.ordinary = false;
            rows.push_back(row);
        }
    }
    // MP4 from a source in Matroska's milliseconds, as libx264 keeps its
    // timestamps: a time-to-sample entry for most frames.
    for (const int seconds : {20, 120}) {
        MuxCase row = Case(Container::Mp4, seconds, 30, 1, 1, "_msticks");
        row.millisecondTicks = true;
        rows.push_back(row);
    }
    for (const Container container : {Container::Mkv, Container::Webm}) {
        for (int tracks = 0; tracks <= 1; ++tracks) {
            MuxCase row = Case(container, 20, 30, 1, tracks, "_allintra");
            row.allIntra = true;
            row.ordinary = false;
            rows.push_back(row);
        }
    }
    return rows;
}

// The encoders: libx264 for all but WebM, which takes VP9; AAC, MP3 for AVI
// and Opus for WebM, each with its packet rate at 48 kHz.
struct AudioCodec {
    const char* encoder;
    Rational packetsPerSecond;
};

AudioCodec AudioCodecOf(Container container) {
    switch (container) {
    case Container::Avi:
        return {"libmp3lame", Rational(48000, 1152)};
    case Container::Webm:
        return {"libopus", Rational(50)};
    default:
        return {"aac", Rational(48000, 1024)};
    }
}

// The file the video is encoded into before muxing: its own container keeps
// the encoder's time base for AVI and MP4 (AVI writes a chunk per tick, and
// MP4's tables follow the timestamps); Matroska's milliseconds serve the
// transport stream alike.
const char* VideoExtension(const MuxCase& row) {
    if (row.millisecondTicks) {
        return "mkv";
    }
    switch (row.container) {
    case Container::Mp4:
        return "mp4";
    case Container::Avi:
        return "avi";
    case Container::Webm:
        return "webm";
    default:
        return "mkv";
    }
}

const char* OutputExtension(Container container) {
    switch (container) {
    case Container::Mp4:
        return "mp4";
    case Container::Mkv:
        return "mkv";
    case Container::Webm:
        return "webm";
    case Container::Avi:
        return "avi";
    case Container::MpegTs:
        return "ts";
    case Container::None:
        break;
    }
    return "";
}

std::string RateText(Int128 num, Int128 den) {
    return std::to_string(static_cast<long long>(num)) + "/" +
           std::to_string(static_cast<long long>(den));
}

// --- running the tools ---

// Runs argv to its end; its errors go to `log` when it fails.
bool Run(const std::vector<std::string>& argv, const fs::path& log, std::string* out = nullptr) {
    const platform::ChildRun run = platform::RunToEnd(argv);
    if (run.started && run.exit.Succeeded()) {
        if (out != nullptr) {
            *out = run.out;
        }
        return true;
    }
    std::ofstream(log, std::ios::app) << argv[0] << ": " << run.startError << run.err << "\n";
    return false;
}

bool Ffmpeg(std::vector<std::string> arguments, const fs::path& output, const fs::path& log) {
    // Written under a temporary name, so that a reused folder never holds half a file.
    const fs::path partial = output.parent_path() / ("partial-" + output.filename().string());
    arguments.insert(arguments.begin(),
                     {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    arguments.push_back(partial.string());
    if (!Run(arguments, log)) {
        return false;
    }
    fs::rename(partial, output);
    return true;
}

// --- a pool of two workers, for two cores ---

void RunAll(const std::vector<std::function<void()>>& jobs) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t job = next++; job < jobs.size(); job = next++) {
            jobs[job]();
        }
    };
    std::thread helper(work);
    work();
    helper.join();
}

// --- what the muxers wrote ---

struct Measured {
    std::string error;
    Int128 fileBytes = 0;
    Int128 frames = 0;
    Int128 videoBytes = 0;
    std::vector<Int128> audioBytes;
    std::vector<Int128> audioPackets;
    Int128 real = 0;    // the overhead: the file less the encoders' packets
    Rational model;     // at the delivered rates, with the codec's packet rate
    Rational rateModel; // the same from the rates alone, as the command line has them
};

struct MediaFolder {
    fs::path path;
    bool keep = false;
};

class MuxerOverheadTest : public testing::TestWithParam<MuxCase> {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    static MediaFolder folder_;
    static std::map<std::string, Measured> measured_;
};

MediaFolder MuxerOverheadTest::folder_;
std::map<std::string, Measured> MuxerOverheadTest::measured_;

std::string VideoFile(const MuxCase& row) {
    std::string name = row.container == Container::Webm ? "vp9" : "h264";
    name += row.picture == Picture::Still ? "-still" : "";
    name += row.allIntra ? "-intra" : "";
    return name + "-" + std::to_string(row.seconds) + "s-" + FpsName(row.fpsNum, row.fpsDen) + "." +
           VideoExtension(row);
}

std::string AudioFile(const MuxCase& row, int track) {
    return std::string(AudioCodecOf(row.container).encoder) + "-" + std::to_string(row.seconds) +
           "s-" + std::to_string(track) + ".nut";
}

constexpr const char* kTrackRates[] = {"128k", "96k"};
constexpr const char* kTrackTones[] = {"440", "660"};

std::vector<std::string> VideoEncode(const MuxCase& row) {
    const std::string rate = RateText(row.fpsNum, row.fpsDen);
    const std::string length = std::to_string(row.seconds);
    std::vector<std::string> args{"-f", "lavfi", "-i"};
    if (row.picture == Picture::Still) {
        args.push_back("smptebars=size=320x240:rate=" + rate + ":duration=" + length);
    } else {
        args.push_back("testsrc2=size=320x240:rate=" + rate + ":duration=" + length);
    }
    args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    if (row.container == Container::Webm) {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                 "-row-mt", "1", "-b:v", "300k"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-b:v",
                                 row.picture == Picture::Still ? "100k" : "400k"});
    }
    if (row.allIntra) {
        args.insert(args.end(), {"-g", "1"});
    }
    return args;
}

std::vector<std::string> AudioEncode(const MuxCase& row, int track) {
    return {"-f",
            "lavfi",
            "-i",
            std::string("sine=frequency=") + kTrackTones[track] +
                ":sample_rate=48000:duration=" + std::to_string(row.seconds),
            "-ac",
            "2",
            "-c:a",
            AudioCodecOf(row.container).encoder,
            "-b:a",
            kTrackRates[track]};
}

// The packets' sizes per stream, as ffprobe lists them.
bool Probe(const fs::path& file, const fs::path& folder, Measured& measured) {
    std::string listing;
    if (!Run({"ffprobe", "-v", "error", "-show_entries",
              "packet=stream_index,size:stream=index,codec_type", "-of", "json", file.string()},
             folder / "ffprobe.log", &listing)) {
        measured.error = "ffprobe could not read " + file.string();
        return false;
    }
    const nlohmann::json json = nlohmann::json::parse(listing, nullptr, false);
    if (json.is_discarded()) {
        measured.error = "ffprobe's listing of " + file.string() + " is no JSON";
        return false;
    }
    std::map<int, std::string> kinds;
    std::map<int, std::size_t> audioIndex;
    for (const nlohmann::json& stream : json.value("streams", nlohmann::json::array())) {
        const int index = stream.value("index", -1);
        kinds[index] = stream.value("codec_type", "");
        if (kinds[index] == "audio") {
            audioIndex[index] = measured.audioBytes.size();
            measured.audioBytes.push_back(0);
            measured.audioPackets.push_back(0);
        }
    }
    for (const nlohmann::json& packet : json.value("packets", nlohmann::json::array())) {
        const int index = packet.value("stream_index", -1);
        const Int128 size = std::stoll(packet.value("size", "0"));
        if (kinds[index] == "video") {
            measured.frames += 1;
            measured.videoBytes += size;
        } else if (kinds[index] == "audio") {
            measured.audioBytes[audioIndex[index]] += size;
            measured.audioPackets[audioIndex[index]] += 1;
        }
    }
    return true;
}

StreamSet ModelStreams(const MuxCase& row, const Measured& measured, bool statedCodec) {
    StreamSet streams;
    const Rational fps(row.fpsNum, row.fpsDen);
    streams.durationSeconds = Rational(measured.frames) / fps;
    streams.framesPerSecond = fps;
    for (const Int128 bytes : measured.audioBytes) {
        streams.audioBitsPerSecond.push_back(
            (Rational(CheckedMultiply(bytes, 8)) / streams.durationSeconds).Ceil());
    }
    streams.container = row.container;
    if (statedCodec) {
        streams.audioPacketsPerSecond = AudioCodecOf(row.container).packetsPerSecond;
    }
    streams.keyframeSpacing = row.allIntra ? 1 : kDefaultKeyframeSpacing;
    const std::string_view extension = VideoExtension(row);
    streams.steadyFrameTicks = extension != "mkv" && extension != "webm";
    return streams;
}

void Measure(const MuxCase& row, const fs::path& folder, Measured& measured) {
    const fs::path output = folder / (row.name + "." + OutputExtension(row.container));
    std::vector<std::string> args{"-i", (folder / VideoFile(row)).string()};
    for (int track = 0; track < row.tracks; ++track) {
        args.insert(args.end(), {"-i", (folder / AudioFile(row, track)).string()});
    }
    args.insert(args.end(), {"-map", "0:v"});
    for (int track = 0; track < row.tracks; ++track) {
        args.insert(args.end(), {"-map", std::to_string(track + 1) + ":a"});
    }
    args.insert(args.end(), {"-c", "copy"});
    if (!Ffmpeg(args, output, folder / (row.name + ".log"))) {
        measured.error = "ffmpeg could not mux " + output.string() + ": see its .log";
        return;
    }
    if (!Probe(output, folder, measured)) {
        return;
    }
    if (measured.frames == 0) {
        measured.error = "no frames in " + output.string();
        return;
    }
    measured.fileBytes = static_cast<Int128>(fs::file_size(output));
    Int128 payload = measured.videoBytes;
    if (row.container == Container::MpegTs) {
        // The muxer's access unit delimiters and the ADTS headers are
        // ffprobe's payload, and our overhead.
        measured.videoBytes -= 6 * measured.frames;
        payload = measured.videoBytes;
        for (std::size_t track = 0; track < measured.audioBytes.size(); ++track) {
            measured.audioBytes[track] -= 7 * measured.audioPackets[track];
        }
    }
    for (const Int128 bytes : measured.audioBytes) {
        payload += bytes;
    }
    measured.real = measured.fileBytes - payload;

    const Rational videoRate = Rational(CheckedMultiply(measured.videoBytes, 8)) /
                               ModelStreams(row, measured, true).durationSeconds;
    measured.model = PartsAt(ModelStreams(row, measured, true), videoRate).overhead;
    measured.rateModel = PartsAt(ModelStreams(row, measured, false), videoRate).overhead;
}

void MuxerOverheadTest::SetUpTestSuite() {
    if (const char* kept = std::getenv("QUILLMERE_MEDIA_DIR")) {
        folder_ = {kept, true};
        fs::create_directories(folder_.path);
    } else {
        std::string pattern = (fs::temp_directory_path() / "quillmere-media-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder_ = {pattern, false};
    }
    const std::vector<MuxCase> rows = MuxCases();
    // First every stream once, then the muxes.
    std::map<std::string, std::vector<std::string>> encodes;
    for (const MuxCase& row : rows) {
        encodes.emplace(VideoFile(row), VideoEncode(row));
        for (int track = 0; track < row.tracks; ++track) {
            encodes.emplace(AudioFile(row, track), AudioEncode(row, track));
        }
    }
    std::vector<std::function<void()>> jobs;
    for (const auto& encode : encodes) {
        const fs::path output = folder_.path / encode.first;
        if (!fs::exists(output)) {
            jobs.emplace_back([output, arguments = encode.second] {
                (void)Ffmpeg(arguments, output, output.string() + ".log");
            });
        }
    }
    RunAll(jobs);
    for (const MuxCase& row : rows) {
        measured_[row.name];
    }
    jobs.clear();
    for (const MuxCase& row : rows) {
        Measured& measured = measured_.at(row.name);
        jobs.emplace_back([row, &measured] { Measure(row, folder_.path, measured); });
    }
    RunAll(jobs);
}

double ToDouble(const Rational& value) {
    return static_cast<double>(static_cast<long double>(value.Numerator()) /
                               static_cast<long double>(value.Denominator()));
}

void MuxerOverheadTest::TearDownTestSuite() {
    // The table for the notes: real / model per case, and each container's range.
    std::cout << "\n"
              << std::left << std::setw(34) << "case" << std::right << std::setw(10) << "real"
              << std::setw(11) << "model" << std::setw(12) << "real/model" << std::setw(12)
              << "no codec"
              << "\n";
    struct Range {
        double low = 1e9;
        double high = 0;
        void Add(double ratio) {
            low = std::min(low, ratio);
            high = std::max(high, ratio);
        }
    };
    struct Ranges {
        Range codec;
        Range noCodec;
    };
    std::map<std::pair<bool, std::string>, Ranges> ranges; // by (edge case, container)
    for (const MuxCase& row : MuxCases()) {
        const Measured& measured = measured_[row.name];
        if (!measured.error.empty()) {
            continue;
        }
        const double codec = ToDouble(Rational(measured.real) / measured.model);
        const double noCodec = ToDouble(Rational(measured.real) / measured.rateModel);
        std::cout << std::left << std::setw(34) << row.name << std::right << std::setw(10)
                  << static_cast<long long>(measured.real) << std::setw(11)
                  << ToInt64(measured.model.Ceil()) << std::fixed << std::setprecision(3)
                  << std::setw(12) << codec << std::setw(12) << noCodec << "\n";
        Ranges& range = ranges[{!row.ordinary, ContainerName(row.container)}];
        range.codec.Add(codec);
        range.noCodec.Add(noCodec);
    }
    for (const auto& [key, range] : ranges) {
        std::cout << (key.first ? "edge cases " : "ordinary ") << key.second << ": real/model "
                  << range.codec.low << " to " << range.codec.high << ", without the codec "
                  << range.noCodec.low << " to " << range.noCodec.high << "\n";
    }
    if (!folder_.keep && !folder_.path.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_.path, ignored);
    }
}

TEST_P(MuxerOverheadTest, ModelHoldsTheRealOverhead) {
    const MuxCase& row = GetParam();
    ASSERT_FALSE(folder_.path.empty()) << "no folder for the media";
    const Measured& measured = measured_.at(row.name);
    ASSERT_EQ(measured.error, "") << "(ffmpeg with libx264, libvpx-vp9, libmp3lame and libopus "
                                     "is needed: scripts/setup test installs it)";
    const Rational real(measured.real);
    EXPECT_GE(measured.model, real) << "real " << static_cast<long long>(measured.real) << " B";
    EXPECT_GE(measured.rateModel, real) << "from the rates alone";
    if (row.ordinary) {
        EXPECT_LE(measured.model, real * Rational(5, 4) + Rational(4096))
            << "real " << static_cast<long long>(measured.real) << " B";
    }
}

INSTANTIATE_TEST_SUITE_P(Muxers, MuxerOverheadTest, testing::ValuesIn(MuxCases()),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace quillmere::budget
