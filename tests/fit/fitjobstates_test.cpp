// The fit job's states driven by a fake runner that writes files of chosen
// sizes and answers as ffmpeg and ffprobe would: the first rate from the
// measured audio, audio over its budget that leaves the video less than the
// encoder takes, a try cut short, a full disk that ffmpeg reports with exit
// status 0, a source replaced between passes, a child that hangs, and what
// is refused before any child runs. The real encodes are in fitjob_test.

#include "fitjob.h"
#include "limitrefusal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillmere::fit {
namespace {

namespace fs = std::filesystem;
using budget::Int128;
using budget::Rational;

// The fake film is 15 s long, the same span the fake's progress lines report as
// out_time_us=15000000, so a finished pass always reports reaching the end.
constexpr int kSeconds = 15;
// One frame at 30 frames/s and one AAC frame of 1024 samples at 48 kHz: the spacing of the video
// and audio packets in the fake listings.
constexpr double kFrame = 1.0 / 30;
constexpr double kPacket = 1024.0 / 48000;

// A stream's packet listing, as ffprobe's csv writes it: `bytes` in all.
std::string Packets(int index, double start, double seconds, double every,
                    std::int64_t bytes = 100'000) {
    // Each line gets bytes / count, rounded down, so the lines add up to exactly `bytes` only when
    // `bytes` is a multiple of the count. For example, 100,000 over 450 frames gives 222 a line
    // and 99,900 in all. That is why the audio tests round their sizes to a multiple of 703.
    std::string text;
    // The count is rounded to the nearest whole packet: 15 s / (1/30) gives 450 video frames, and
    // 15 s / (1024/48000) = 703.125 gives 703 audio packets.
    const auto count = static_cast<long>(seconds / every + 0.5);
    for (long i = 0; i < count; ++i) {
        char line[96];
        // One line per packet: the stream index, its start, its span and its share of the bytes,
        // with times to six places.
        std::snprintf(line, sizeof line, "%d,%.6f,%.6f,%ld\n", index,
                      start + static_cast<double>(i) * every, every,
                      static_cast<long>(bytes / count));
        text += line;
    }
    return text;
}

// What the fake's children do. Each run is told by its arguments.
struct World {
    std::int64_t audioBytes = 240'000;            // the encoded audio file's
    double audioSeconds = kSeconds;               // as its packets span
    // SetUp sets this to a perfect encoder; a test may replace it before Run.
    std::function<std::int64_t(Int128)> tryBytes; // a try's size at its rate
    double videoSeconds = kSeconds;               // as a try's packets span
    std::string secondPassErr;                    // what the second pass says
    bool hangInFirstPass = false;
    bool throwInSecondPass = false;
    // Called as the first pass starts, before its child is handed back, so it runs between the
    // audio pass and the video passes.
    std::function<void()> duringFirstPass;
    std::vector<Int128> secondPassKbps; // the rates asked, in order
    // Counts every Start, packet listings and measures included, not only encodes.
    int started = 0;
};

// A child that hands over all its output on the first Read and nothing after. While `hangs_` is
// set, Read reports it as still going and TryWait reports no exit. Terminate or Kill clears that,
// so the next TryWait reports an exit.
class FakeChild final : public RunningChild {
public:
    FakeChild(std::string out, std::string err, bool hangs)
        : out_(std::move(out)), err_(std::move(err)), hangs_(hangs) {}
    // No descriptors to watch, so Run's loop sleeps instead of waiting on them.
    [[nodiscard]] std::vector<int> WatchedFds() const override { return {}; }
    bool Read(std::string& out, std::string& err) override {
        out += std::exchange(out_, {});
        err += std::exchange(err_, {});
        return hangs_;
    }
    [[nodiscard]] std::optional<platform::ChildExit> TryWait() override {
        return hangs_ ? std::nullopt : std::optional(Exit());
    }
    platform::ChildExit Wait() override { return Exit(); }
    void Terminate() override { hangs_ = false; }
    void Kill() override { hangs_ = false; }
    [[nodiscard]] std::optional<double> CpuSeconds() const override { return 0.0; }

private:
    // Every fake child ends with this same ChildExit, the disk-full child included, so only the
    // text on its stderr can tell the job that the pass failed.
    static platform::ChildExit Exit() { return {true, 0, 0}; }
    std::string out_;
    std::string err_;
    bool hangs_;
};

// Returns the argument after the first `word`, or an empty string when `word` is absent or is the
// last argument. The bound `i + 1 < size` keeps the read of `argv[i + 1]` inside the vector.
std::string After(const std::vector<std::string>& argv, std::string_view word) {
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == word) {
            return argv[i + 1];
        }
    }
    return {};
}

bool Has(const std::vector<std::string>& argv, std::string_view word) {
    return std::find(argv.begin(), argv.end(), word) != argv.end();
}

// A path as the commands give it: "file:" and the path.
fs::path PathOf(const std::string& argument) {
    // `rfind(..., 0) == 0` is a starts-with test, and the five characters of "file:" are dropped
    // from the front.
    return argument.rfind("file:", 0) == 0 ? fs::path(argument.substr(5)) : fs::path(argument);
}

void WriteBytes(const fs::path& path, std::int64_t bytes) {
    // Only the size matters to the job, so the file is filled with one repeated byte.
    std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(bytes), 'v');
}

// Tells each command apart by its flags, checked in this order: a packet listing, an -sseof read,
// the SSIM measure, the audio pass, and then a video pass told by -pass. A later check holds only
// because the earlier ones missed, so a flag added to the job's commands can land a command in the
// wrong branch.
class FakeRunner final : public ChildRunner {
public:
    explicit FakeRunner(World& world) : world_(world) {}
    std::unique_ptr<RunningChild> Start(const std::vector<std::string>& argv,
                                        std::string&) override {
        ++world_.started;
        const std::string progressEnd = "out_time_us=15000000\nprogress=end\n";
        if (Has(argv, "-show_entries")) { // a packet listing
            // Only a file named "audio", the job's encoded audio, is listed as audio alone. Any
            // other listing is taken to be a try, with video at index 0 and audio at index 1.
            const fs::path listed = PathOf(argv.back());
            if (listed.filename() == "audio") {
                return Child(Packets(0, 0, world_.audioSeconds, kPacket, world_.audioBytes));
            }
            return Child(Packets(0, 0, world_.videoSeconds, kFrame) +
                         Packets(1, 0, kSeconds, kPacket));
        }
        if (Has(argv, "-sseof")) {
            return Child("");
        }
        if (Has(argv, "-lavfi")) { // the picture against the source
            // The All figure of 0.9512 is what FitsAndLeavesOnlyTheOutput expects back, rounded,
            // as "SSIM 0.951".
            return std::make_unique<FakeChild>(
                "",
                "[Parsed_ssim_7 @ 0x1] SSIM Y:0.95 (13.0) U:0.96 (14.0) V:0.96 (14.0) All:0.9512 "
                "(13.1)\n",
                false);
        }
        if (Has(argv, "-vn")) { // the audio pass
            // The audio pass writes its output at the size the World asks for, so the job measures
            // exactly `audioBytes`.
            WriteBytes(PathOf(argv.back()), world_.audioBytes);
            return Child(progressEnd);
        }
        const std::string pass = After(argv, "-pass");
        // -b:v is given in bit/s, and the fake records it in kbit/s. For example, "7000000"
        // becomes 7000.
        const Int128 kbps = std::stoll(After(argv, "-b:v")) / 1000;
        if (pass == "1") {
            // The pass log is written beside the -passlogfile prefix with ffmpeg's "-0.log"
            // suffix, so the job has a file of its own to remove.
            WriteBytes(After(argv, "-passlogfile") + "-0.log", 100);
            if (world_.duringFirstPass) {
                world_.duringFirstPass();
            }
            return std::make_unique<FakeChild>("", "", world_.hangInFirstPass);
        }
        // Thrown from Start itself, before any rate is recorded or any file is written for the
        // second pass.
        if (world_.throwInSecondPass) {
            throw std::runtime_error("a fault of the runner");
        }
        world_.secondPassKbps.push_back(kbps);
        WriteBytes(PathOf(argv.back()), world_.tryBytes(kbps));
        // The second pass reports reaching the end even when its stderr says the disk filled, as
        // ffmpeg does with an exit status of 0.
        return std::make_unique<FakeChild>(progressEnd, world_.secondPassErr, false);
    }

private:
    static std::unique_ptr<RunningChild> Child(std::string out) {
        return std::make_unique<FakeChild>(std::move(out), "", false);
    }
    World& world_;
};

class FitJobStatesTest : public testing::Test {
protected:
    // Each test gets a fresh directory from mkdtemp and removes it whole in TearDown, so Listing
    // sees only what that test's job left.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fitjobstates-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::ofstream(root_ / "source.mkv") << "the user's film";
        // A perfect encoder: the video at its rate, beside the audio.
        world_.tryBytes = [this](Int128 kbps) {
            // For example, at 5000 kbit/s: 5000 × 1000 × 15 / 8 = 9,375,000 B of video plus
            // 240,000 B of audio gives 9,615,000 B, within the 10,000,000 B limit.
            return static_cast<std::int64_t>(kbps * 1000 * kSeconds / 8) + world_.audioBytes;
        };
    }
    void TearDown() override { fs::remove_all(root_); }

    [[nodiscard]] SourceMedia Source() const {
        SourceMedia media;
        media.path = (root_ / "source.mkv").string();
        // The stated size, not the few bytes actually written, is what PlanFit sees. 50 MB is over
        // the 10 MB limit, so the plan is not refused as already fitting.
        media.fileBytes = 50'000'000;
        media.durationSeconds = Rational(kSeconds);
        media.video.codec = "h264";
        media.video.width = 1280;
        media.video.height = 720;
        media.video.averageFrameRate = Rational(30);
        media.video.frames = 30 * kSeconds;
        AudioStreamFacts audio;
        audio.index = 1;
        audio.codec = "aac";
        audio.sampleRate = 48000;
        audio.durationSeconds = Rational(kSeconds);
        audio.bitsPerSecond = Rational(128000);
        media.audio.push_back(audio);
        return media;
    }

    [[nodiscard]] FitRequest Request() const {
        FitRequest request;
        request.source = root_ / "source.mkv";
        request.output = root_ / "out.mp4";
        request.container = budget::Container::Mp4;
        request.limitBytes = 10'000'000;
        request.marginPercent = Rational(1);
        request.audio = {AudioTrackChoice{AudioChoice::Encode, 128000}};
        request.ffmpeg = "/bin/true"; // found on PATH; the fake runs nothing
        request.ffprobe = "/bin/true";
        return request;
    }

    JobResult Run(const FitRequest& request, double stallSeconds = kDefaultStallSeconds) {
        // Each call makes a new FakeRunner over the same `world_`, so counters the test does not
        // reset carry over between runs.
        FitJob job(request, std::get<FitPlan>(PlanFit(request, Source())), {},
                   std::make_unique<FakeRunner>(world_));
        job.SetStallSeconds(stallSeconds);
        job.Start();
        // A stuck job ends the loop after 60 s instead of hanging the suite, and the EXPECT below
        // reports it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!job.Finished() && std::chrono::steady_clock::now() < deadline) {
            job.Advance();
            // FakeChild watches no descriptors, so without this sleep the loop would spin at full
            // speed between Advance calls.
            if (!job.Finished() && job.WatchedFds().empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_TRUE(job.Finished());
        return job.Result();
    }

    // The names in the test directory, used to check that the job removed its working files and
    // left at most its output.
    [[nodiscard]] std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path root_;
    World world_;
};

TEST_F(FitJobStatesTest, FitsAndLeavesOnlyTheOutput) {
    const JobResult result = Run(Request());
    ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv", "out.mp4"}));
    ASSERT_TRUE(result.pictureSsim);
    EXPECT_NE(result.message.find("the picture looks a little softer than the source (SSIM 0.951)"),
              std::string::npos)
        << result.message;
    // The size the job reports must be the size of the file it published.
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(root_ / "out.mp4")), result.outputBytes);
}

TEST_F(FitJobStatesTest, TheFirstTryIsBudgetedOnTheMeasuredAudio) {
    // The audio came out at twice its asked rate: the video gets less.
    world_.audioBytes = 480'000 / 703 * 703; // in 703 packets of one size
    const FitRequest request = Request();
    const FitPlan plan = std::get<FitPlan>(PlanFit(request, Source()));
    const Int128 measured = budget::SolveVideoRate(WithMeasuredAudio(plan, {world_.audioBytes}),
                                                   request.limitBytes, request.marginPercent)
                                .videoKbps;
    // The asked audio rate must give a higher rate than the measured one, or the check below could
    // not tell the two apart.
    ASSERT_LT(measured, plan.firstKbps);
    Run(request);
    ASSERT_FALSE(world_.secondPassKbps.empty());
    // The first second pass must be asked for the rate solved from the measured audio, not the
    // plan's first rate.
    EXPECT_EQ(world_.secondPassKbps.front(), measured);
}

// Audio that comes out above its budget can leave the video less than the
// least rate libx264 takes: the job refuses in words, naming the least
// limit, before any video pass (which would fail in the encoder).
struct OverAudioRow {
    const char* name;
    bool noRoomAtAll; // the audio alone is over the limit
};

class AudioOverItsBudgetTest : public FitJobStatesTest,
                               public testing::WithParamInterface<OverAudioRow> {};

TEST_P(AudioOverItsBudgetTest, IsRefusedWithTheLeastLimit) {
    FitRequest request = Request();
    // 128 kbit/s over 15 s is 240,000 B, which leaves 60,000 B for the picture and the margin.
    request.limitBytes = 300'000; // room for 128k of audio and a little video
    const FitPlan plan = std::get<FitPlan>(PlanFit(request, Source()));
    const Int128 least = LeastVideoKbpsOf(plan);
    ASSERT_GE(plan.firstKbps, least);
    const auto measuredKbps = [&](std::int64_t audioBytes) {
        return budget::SolveVideoRate(WithMeasuredAudio(plan, {audioBytes}), request.limitBytes,
                                      request.marginPercent)
            .videoKbps;
    };
    // The audio in 703 packets of one size, just over what leaves the least rate.
    world_.audioBytes = 240'000 / 703 * 703;
    while (measuredKbps(world_.audioBytes) >= least) {
        world_.audioBytes += 703;
    }
    if (GetParam().noRoomAtAll) {
        // 300,000 / 703 = 426, and 426 × 703 + 703 = 300,181 B: the audio alone is over the
        // 300,000 B limit.
        world_.audioBytes = 300'000 / 703 * 703 + 703;
        ASSERT_FALSE(budget::VideoRateFits(measuredKbps(world_.audioBytes)));
    } else {
        ASSERT_TRUE(budget::VideoRateFits(measuredKbps(world_.audioBytes)));
    }

    const JobResult result = Run(request);
    EXPECT_EQ(result.end, JobEnd::DidNotFit) << result.message;
    EXPECT_NE(result.message.find("the limit of 300,000 B is too small: the least picture "
                                  "libx264 makes at 1280x720 at 30 frames/s is " +
                                  budget::ToDecimalString(least) +
                                  " kbit/s, and with the audio as encoded ("),
              std::string::npos)
        << result.message;
    EXPECT_TRUE(world_.secondPassKbps.empty());
    // Two children only: the audio pass and the packet listing of its output. The refusal comes
    // before the first video pass.
    EXPECT_EQ(world_.started, 2); // the audio pass and its measure, no video pass
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv"}));

    // The least limit named is where the measured audio leaves the least rate.
    const std::string said = "needs a limit of at least ";
    const std::size_t at = result.message.find(said);
    ASSERT_NE(at, std::string::npos) << result.message;
    std::string digits;
    // Reads the number after the phrase, skipping the thousands commas and stopping at the first
    // other character.
    for (std::size_t i = at + said.size(); i < result.message.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(result.message[i])) != 0) {
            digits += result.message[i];
        } else if (result.message[i] != ',') {
            break;
        }
    }
    const budget::StreamSet measured = WithMeasuredAudio(plan, {world_.audioBytes});
    const Int128 leastLimit = std::stoll(digits);
    // The named limit is the least one: at it the video rate reaches the least rate, and one byte
    // less leaves it short.
    EXPECT_GE(budget::SolveVideoRate(measured, leastLimit, request.marginPercent).videoKbps, least);
    EXPECT_LT(budget::SolveVideoRate(measured, leastLimit - 1, request.marginPercent).videoKbps,
              least);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioOverItsBudgetTest,
                         testing::Values(OverAudioRow{"LeavesLessThanTheLeastRate", false},
                                         OverAudioRow{"LeavesNoRoomAtAll", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FitJobStatesTest, ATryOverTheLimitIsRetriedLowerAndNeverPublished) {
    // Every try comes out 5% over its rate's size, so the first try misses the limit and the next,
    // lower rate fits.
    world_.tryBytes = [this](Int128 kbps) {
        return static_cast<std::int64_t>(kbps * 1000 * kSeconds / 8 * 105 / 100) +
               world_.audioBytes;
    };
    const JobResult result = Run(Request());
    ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
    // Exactly one missed try and then the fitting one.
    ASSERT_EQ(result.tries.size(), 2U);
    EXPECT_FALSE(result.tries[0].fits);
    EXPECT_LE(fs::file_size(root_ / "out.mp4"), 10'000'000U);
}

// Each way a try or the audio comes out cut short, or the disk fills: never
// published, with its own end, and nothing left beside the output.
struct BrokenRow {
    const char* name;
    std::function<void(World&)> arrange;
    JobEnd end;
    const char* message;
};

const BrokenRow kBroken[] = {
    {"VideoStoppedEarly", [](World& world) { world.videoSeconds = 5; }, JobEnd::EncoderFailed,
     "the video stops at 5.000 s of the 15.000 s asked for"},
    {"DiskFullInTheTrailerWithExitZero",
     [](World& world) {
         // The only sign of the full disk is this stderr line. The child ends the same way as
         // every other fake child and reports reaching the end.
         world.secondPassErr = "[matroska @ 0x1] Error writing trailer of out: No space left on "
                               "device\n";
     },
     JobEnd::DiskFull, "the disk is full: second pass"},
    {"AudioPassCutShort", [](World& world) { world.audioSeconds = 6.39; }, JobEnd::EncoderFailed,
     "audio track 1 stops at 6.4"},
};

class BrokenTryTest : public FitJobStatesTest, public testing::WithParamInterface<BrokenRow> {};

TEST_P(BrokenTryTest, IsNeverKept) {
    // Set before Run, so the change is in place from the first child on.
    GetParam().arrange(world_);
    const JobResult result = Run(Request());
    EXPECT_EQ(result.end, GetParam().end) << result.message;
    EXPECT_NE(result.message.find(GetParam().message), std::string::npos) << result.message;
    // Even when the job stops partway, no file of its own, published or not, is left beside the
    // source.
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv"}));
}

INSTANTIATE_TEST_SUITE_P(Tries, BrokenTryTest, testing::ValuesIn(kBroken),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FitJobStatesTest, ASourceReplacedBetweenPassesStopsTheJob) {
    world_.duringFirstPass = [this] {
        // Written beside the source and renamed over it, so the path stays the same while the file
        // behind it is a new one.
        std::ofstream(root_ / "other.mkv") << "another film";
        fs::rename(root_ / "other.mkv", root_ / "source.mkv");
    };
    const JobResult result = Run(Request());
    EXPECT_EQ(result.end, JobEnd::SourceChanged) << result.message;
    EXPECT_NE(result.message.find("was replaced"), std::string::npos) << result.message;
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv"}));
}

TEST_F(FitJobStatesTest, AChildThatHangsIsEndedAndNamed) {
    world_.hangInFirstPass = true;
    // A stall time of 0.05 s ends the hanging first pass quickly. Terminate or Kill clears the
    // fake's hang, so the child then reports an exit.
    const JobResult result = Run(Request(), 0.05);
    EXPECT_EQ(result.end, JobEnd::Stalled) << result.message;
    EXPECT_NE(result.message.find("first pass stalled"), std::string::npos) << result.message;
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv"}));
}

TEST_F(FitJobStatesTest, AnExceptionThroughTheJobStillRemovesItsFiles) {
    // Makes FakeRunner::Start throw at the second pass, so the exception leaves through Advance.
    world_.throwInSecondPass = true;
    const FitRequest request = Request();
    {
        FitJob job(request, std::get<FitPlan>(PlanFit(request, Source())), {},
                   std::make_unique<FakeRunner>(world_));
        EXPECT_THROW(
            {
                job.Start();
                while (!job.Finished()) {
                    job.Advance();
                }
            },
            std::runtime_error);
        // When the exception passes through, the job still holds files, so the empty listing below
        // is the destructor's doing.
        EXPECT_FALSE(job.ExistingFiles().empty()); // the audio and the pass log, so far
    }
    EXPECT_EQ(Listing(), (std::set<std::string>{"source.mkv"}));
}

TEST_F(FitJobStatesTest, WhatCannotBeWrittenIsRefusedBeforeAnyChildRuns) {
    std::ofstream(root_ / "taken.mp4") << "someone's file";
    fs::create_symlink(root_ / "nowhere.mp4", root_ / "dangling.mp4");
    fs::create_directory(root_ / "folder.mp4");
    ASSERT_EQ(::mkfifo((root_ / "pipe.mkv").c_str(), 0600), 0);
    struct Row {
        const char* output;
        const char* source;
        bool replace;
        const char* message;
    };
    // 256 characters before ".mp4" are more than the 255-byte file names that common file systems
    // allow.
    const std::string longName = std::string(256, 'n') + ".mp4";
    for (const Row& row :
         {Row{"taken.mp4", "source.mkv", false, "taken.mp4 exists"},
          Row{"dangling.mp4", "source.mkv", true, "not a regular file"},
          Row{"folder.mp4", "source.mkv", true, "not a regular file"},
          Row{"out.mp4", "pipe.mkv", false, "not a regular file"},
          Row{longName.c_str(), "source.mkv", false, "longer than a file name may be"}}) {
        FitRequest request = Request();
        request.output = root_ / row.output;
        request.source = root_ / row.source;
        // The dangling link and the directory are refused even with replacing asked for, because
        // neither is a regular file.
        request.replaceOutput = row.replace;
        world_.started = 0;
        // The plan is made from the default request, so only the output, the source and
        // replaceOutput differ between the rows.
        FitJob job(request, std::get<FitPlan>(PlanFit(Request(), Source())), {},
                   std::make_unique<FakeRunner>(world_));
        job.Start();
        EXPECT_EQ(job.Result().end, JobEnd::OutputRefused) << row.output;
        EXPECT_NE(job.Result().message.find(row.message), std::string::npos)
            << job.Result().message;
        // Each row is refused inside Start, before the runner is asked for any child.
        EXPECT_EQ(world_.started, 0) << row.output;
    }
    // The existing file is untouched and the dangling link is still a link: the job wrote nothing
    // through either.
    EXPECT_EQ(std::ifstream(root_ / "taken.mp4").get(), 's');
    EXPECT_TRUE(fs::is_symlink(root_ / "dangling.mp4"));
}

} // namespace
} // namespace quillmere::fit
