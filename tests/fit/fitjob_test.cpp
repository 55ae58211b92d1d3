// The fit job with the installed ffmpeg: real encodes of a small synthetic
// clip that is hard to compress, into limits well below its plain size.

#include "fitjob.h"
#include "limitrefusal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::fit {
namespace {

namespace fs = std::filesystem;
using budget::Rational;

// The clip's length is used both to encode source.mkv and to describe it in Source(), so the two
// agree.
constexpr int kSeconds = 6;

class FitJobTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp fills in the XXXXXX in place, which is why it gets the string's writable data().
        std::string pattern = (fs::temp_directory_path() / "fitjob-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Noise over a moving pattern: far more than the limits below at any
        // sane quality, so every try has to work for its size.
        const platform::ChildRun made =
            platform::RunToEnd({"ffmpeg",
                                "-v",
                                "error",
                                "-nostdin",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc2=size=640x360:rate=30,noise=alls=30:allf=t",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:sample_rate=48000",
                                "-t",
                                std::to_string(kSeconds),
                                "-c:v",
                                "libx264",
                                "-preset",
                                "ultrafast",
                                "-crf",
                                "20",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "128k",
                                (root_ / "source.mkv").string()});
        ASSERT_TRUE(made.exit.Succeeded()) << made.err;
    }
    // Removes the folder together with the source and anything a test left in it.
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // Builds the facts PlanFit gets by hand, as the encode above makes them: 640x360 at 30 fps for
    // 180 frames, and one AAC stream at index 1 at 128 kbit/s. Only fileBytes is measured.
    static SourceMedia Source() {
        SourceMedia media;
        media.path = (root_ / "source.mkv").string();
        media.fileBytes = static_cast<std::int64_t>(fs::file_size(media.path));
        media.durationSeconds = Rational(kSeconds);
        media.video.codec = "h264";
        media.video.width = 640;
        media.video.height = 360;
        media.video.averageFrameRate = Rational(30);
        media.video.frames = 30 * kSeconds;
        AudioStreamFacts audio;
        audio.index = 1;
        audio.codec = "aac";
        audio.durationSeconds = Rational(kSeconds);
        audio.bitsPerSecond = Rational(128000);
        media.audio.push_back(audio);
        return media;
    }

    // The container comes from the output name's extension and is dereferenced, so every name
    // passed in must have an extension it knows. Audio is encoded at 64 kbit/s with a 1 % margin.
    static FitRequest Request(const std::string& output, std::int64_t limit) {
        FitRequest request;
        request.source = root_ / "source.mkv";
        request.output = root_ / output;
        request.container = *budget::ContainerOfName(output);
        request.limitBytes = limit;
        request.marginPercent = Rational(1);
        request.encoderPreset = "veryfast";
        request.audio = {AudioTrackChoice{AudioChoice::Encode, 64000}};
        return request;
    }

    // A stand-in for ffmpeg: a script in the test's folder.
    static std::string Script(const std::string& name, const std::string& text) {
        // Writes the file, then makes it readable, writable and runnable by its owner so the job
        // can start it.
        const fs::path path = root_ / name;
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // Lists the names in the folder. The tests take this before and after a run to find files a
    // job left behind or removed.
    static std::set<std::string> Listing() {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The job's notes go to the test's output, to read when a row fails.
    static JobResult Run(const FitRequest& request, JobEvents events = {}) {
        // Replaces any note handler in the events passed in.
        events.note = [](const std::string& line) { std::cout << "  " << line << "\n"; };
        // std::get throws if PlanFit returned anything but a FitPlan, which fails the test.
        FitJob job(request, std::get<FitPlan>(PlanFit(request, Source())), std::move(events));
        job.Start();
        // Runs the job to its end with no cancelling callback.
        RunFitJob(job, -1, {});
        std::cout << "  " << job.Result().message << "\n";
        return job.Result();
    }

    static fs::path root_;
};

fs::path FitJobTest::root_;

// Fits the same source into mp4, webm, mkv, avi and ts, each at 600,000 bytes.
TEST_F(FitJobTest, FitsIntoEachContainerAndLeavesNothingBehind) {
    // Every container: the check of a try's streams must take each one's own timing.
    for (const std::string output : {"fit.mp4", "fit.webm", "fit.mkv", "fit.avi", "fit.ts"}) {
        // Taken anew each round, so the outputs of earlier rounds count as already there.
        const std::set<std::string> before = Listing();
        const JobResult result = Run(Request(output, 600'000));
        ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
        const auto bytes = static_cast<std::int64_t>(fs::file_size(root_ / output));
        // The size the result reports must match the size on disk.
        EXPECT_EQ(bytes, result.outputBytes);
        EXPECT_LE(bytes, 600'000) << output;
        EXPECT_GE(bytes, 540'000) << output; // at least 90 % of the limit
        std::set<std::string> expected = before;
        expected.insert(output);
        EXPECT_EQ(Listing(), expected) << "work files were left behind";
    }
}

TEST_F(FitJobTest, AFirstTryOverTheLimitIsNeverUnderTheFinalName) {
    // A negative margin aims the first try above the limit.
    FitRequest request = Request("over.mp4", 600'000);
    request.marginPercent = Rational(-8);
    bool overSeen = false;
    JobEvents events;
    // Each progress event checks the final name. A file there that is over the limit at any moment
    // sets overSeen.
    events.progress = [&](const JobProgress&) {
        std::error_code error;
        const auto size = fs::file_size(request.output, error);
        // A missing file gives an error and does not count.
        overSeen |= !error && size > 600'000;
    };
    const JobResult result = Run(request, events);
    ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
    ASSERT_GE(result.tries.size(), 2U);
    EXPECT_FALSE(result.tries.front().fits);
    EXPECT_TRUE(result.tries.back().fits);
    // The last try, which fits, asked for a lower video rate than the first.
    EXPECT_LT(result.tries.back().videoKbps, result.tries.front().videoKbps);
    EXPECT_FALSE(overSeen);
    EXPECT_LE(fs::file_size(request.output), 600'000U);
}

TEST_F(FitJobTest, NoTryFittingWritesNothingAndReportsTheSmallest) {
    // A first try aimed far above the limit, and no second.
    FitRequest request = Request("never.mp4", 600'000);
    request.marginPercent = Rational(-60);
    // Allows no second try, so the oversized first try is where the job ends.
    request.tries = 1;
    const JobResult result = Run(request);
    EXPECT_EQ(result.end, JobEnd::DidNotFit) << result.message;
    // A try that did not fit is never left under the final name.
    EXPECT_FALSE(fs::exists(request.output));
    // The smallest try's size is kept, and the message names it.
    ASSERT_TRUE(result.smallestBytes);
    EXPECT_NE(result.message.find("the smallest was"), std::string::npos);
    EXPECT_EQ(result.tries.size(), 1U);
}

TEST_F(FitJobTest, CancellingInTheSecondPassLeavesTheFolderAsItWas) {
    const std::set<std::string> before = Listing();
    const FitRequest request = Request("cancelled.mp4", 600'000);
    FitJob job(request, std::get<FitPlan>(PlanFit(request, Source())), {});
    job.Start();
    bool filesSeen = false;
    // Returning true cancels the job. The callback does so the first time it sees the second pass,
    // noting whether work files exist at that moment.
    RunFitJob(job, -1, [&] {
        if (job.State() == JobState::SecondPass) {
            filesSeen = !job.ExistingFiles().empty();
            return true;
        }
        return false;
    });
    // Work files existed when the job was cancelled, yet none remain afterwards.
    EXPECT_TRUE(filesSeen);
    EXPECT_EQ(job.State(), JobState::Cancelled);
    EXPECT_EQ(job.Result().end, JobEnd::Cancelled);
    EXPECT_EQ(Listing(), before);
}

TEST_F(FitJobTest, AShorterFileFromTheEncoderIsAFailureNotAFit) {
    // An ffmpeg that stops early, as one ended by a signal does: a valid,
    // shorter file that would easily fit.
    FitRequest request = Request("short.mp4", 600'000);
    // The script drops its last argument, the output, and puts -t 1 before it, so the real ffmpeg
    // encodes 1 s of the 6 s.
    request.ffmpeg =
        Script("short-ffmpeg", "#!/bin/bash\nargs=(\"$@\"); last=${args[-1]}; unset 'args[-1]'\n"
                               "exec ffmpeg \"${args[@]}\" -t 1 \"$last\"\n");
    const std::set<std::string> before = Listing();
    const JobResult result = Run(request);
    // The file this leaves would fit, but its shorter duration makes the job fail.
    EXPECT_EQ(result.end, JobEnd::EncoderFailed) << result.message;
    // The message gives the seconds asked for with three decimals.
    EXPECT_NE(result.message.find("s of the 6.000 s asked for"), std::string::npos)
        << result.message;
    EXPECT_EQ(Listing(), before);
}

TEST_F(FitJobTest, EncoderFailuresSayWhatHappened) {
    FitRequest request = Request("failed.mp4", 600'000);
    // This script prints two lines to stderr and exits with status 1.
    request.ffmpeg = Script(
        "failing-ffmpeg", "#!/bin/sh\necho 'first line' >&2\necho 'Unknown encoder' >&2\nexit 1\n");
    const std::set<std::string> before = Listing();
    const JobResult failed = Run(request);
    EXPECT_EQ(failed.end, JobEnd::EncoderFailed);
    EXPECT_NE(failed.message.find("exited with status 1"), std::string::npos);
    // Every stderr line is kept, in order.
    EXPECT_EQ(failed.encoderLines, (std::vector<std::string>{"first line", "Unknown encoder"}));
    // The program is named by its file name, not by its full path.
    EXPECT_EQ(failed.failedProgram, "failing-ffmpeg");
    // The command shown includes the first audio stream's rate of 64,000 bit/s.
    EXPECT_NE(failed.failedCommand.find("-b:a:0 64000"), std::string::npos);
    EXPECT_EQ(Listing(), before);

    // The encoded audio is measured by ffprobe: its lines are said as its.
    FitRequest measured = Request("measured.mp4", 600'000);
    // ffmpeg is the real one here; only the ffprobe run that measures the result fails.
    measured.ffprobe = Script("ffprobe", "#!/bin/sh\necho 'cannot measure' >&2\nexit 1\n");
    const std::set<std::string> beforeMeasuring = Listing();
    const JobResult unmeasured = Run(measured);
    EXPECT_EQ(unmeasured.end, JobEnd::EncoderFailed);
    EXPECT_EQ(unmeasured.failedProgram, "ffprobe");
    EXPECT_EQ(unmeasured.encoderLines, (std::vector<std::string>{"cannot measure"}));
    // A failure after encoding still leaves nothing behind.
    EXPECT_EQ(Listing(), beforeMeasuring);

    // Points at a path with nothing there, so the job reports ffmpeg as missing and names the
    // package to install.
    request.ffmpeg = (root_ / "no-such-ffmpeg").string();
    const JobResult missing = Run(request);
    EXPECT_EQ(missing.end, JobEnd::EncoderMissing);
    EXPECT_NE(missing.message.find("Debian package ffmpeg"), std::string::npos);
}

TEST_F(FitJobTest, AudioOverItsBudgetIsRefusedNotAnEncoderFailure) {
    // Pink noise at 256k comes out of ffmpeg 5.1's aac some 5 kbit/s over the
    // rate asked: a limit that plans the video 2 kbit/s over the least rate
    // leaves it under the least libx264 takes (5 kbit/s here), which it
    // refuses with "requested bitrate is too low".
    const fs::path clip = root_ / "noisy.mkv";
    // Makes a 3 s clip at 256x144 with stereo pink noise at 320 kbit/s, so audio re-encoded at
    // 256k takes a large share of the limit.
    const platform::ChildRun made = platform::RunToEnd(
        {"ffmpeg",     "-v",
         "error",      "-nostdin",
         "-f",         "lavfi",
         "-i",         "testsrc2=size=256x144:rate=30",
         "-f",         "lavfi",
         "-i",         "anoisesrc=color=pink:sample_rate=48000:amplitude=0.9:seed=7",
         "-t",         "3",
         "-c:v",       "libx264",
         "-preset",    "ultrafast",
         "-c:a",       "aac",
         "-b:a",       "320k",
         "-ac",        "2",
         "-threads",   "4",
         clip.string()});
    ASSERT_TRUE(made.exit.Succeeded()) << made.err;
    SourceMedia media;
    media.path = clip.string();
    media.fileBytes = static_cast<std::int64_t>(fs::file_size(clip));
    media.durationSeconds = Rational(3);
    media.video.codec = "h264";
    media.video.width = 256;
    media.video.height = 144;
    media.video.averageFrameRate = Rational(30);
    media.video.frames = 90;
    AudioStreamFacts audio;
    audio.index = 1;
    audio.codec = "aac";
    audio.sampleRate = 48000;
    audio.channels = 2;
    audio.durationSeconds = Rational(3);
    audio.bitsPerSecond = Rational(320000);
    media.audio.push_back(audio);
    FitRequest request = Request("noisy.mp4", 1'000'000);
    request.source = clip;
    request.audio = {AudioTrackChoice{AudioChoice::Encode, 256000}};
    request.evenIfItFits = true; // the small clip is below the limit already
    // At 1,000,000 bytes this plan has room. It serves only to learn the least video rate and the
    // streams from which to size a limit.
    const FitPlan roomy = std::get<FitPlan>(PlanFit(request, media));
    const budget::Int128 least = LeastVideoKbpsOf(roomy);
    // Sets the limit at which the video gets the least rate plus 2 kbit/s, with the same margin.
    // Planning again at this limit must give exactly that first rate.
    request.limitBytes =
        static_cast<std::int64_t>(LeastLimit(roomy.streams, least + 2, request.marginPercent));
    const FitPlan plan = std::get<FitPlan>(PlanFit(request, media));
    ASSERT_EQ(plan.firstKbps, least + 2);

    const std::set<std::string> before = Listing();
    FitJob job(request, plan, {});
    job.Start();
    RunFitJob(job, -1, {});
    const JobResult& result = job.Result();
    std::cout << "  " << result.message << "\n";
    // The job ends as not fitting rather than as an encoder failure, and the message names
    // libx264's least picture and the audio as encoded.
    EXPECT_EQ(result.end, JobEnd::DidNotFit) << result.message;
    EXPECT_NE(result.message.find("is too small: the least picture libx264 makes at 256x144"),
              std::string::npos)
        << result.message;
    EXPECT_NE(result.message.find("with the audio as encoded ("), std::string::npos)
        << result.message;
    EXPECT_EQ(Listing(), before);
}

TEST_F(FitJobTest, TheSourceAndAnExistingFileAreNeverWrittenOver) {
    // Puts a file at the output name while replaceOutput is left off.
    std::ofstream(root_ / "taken.mp4") << "someone's file";
    const JobResult taken = Run(Request("taken.mp4", 600'000));
    EXPECT_EQ(taken.end, JobEnd::OutputRefused);
    // outputExists tells the caller why the output was refused.
    EXPECT_TRUE(taken.outputExists) << taken.message;

    // alias.mkv is the source under another name. Even with replaceOutput set, writing to it would
    // overwrite the source.
    fs::create_hard_link(root_ / "source.mkv", root_ / "alias.mkv");
    FitRequest request = Request("alias.mkv", 600'000);
    request.replaceOutput = true;
    const auto sourceBytes = fs::file_size(root_ / "source.mkv");
    const JobResult alias = Run(request);
    EXPECT_EQ(alias.end, JobEnd::OutputRefused);
    // The source keeps its size.
    EXPECT_EQ(fs::file_size(root_ / "source.mkv"), sourceBytes);
}

TEST_F(FitJobTest, AutoScaleMakesADetailedFullHdClipSmallerAtASmallLimit) {
    // 2 s of a fractal at 1920x1080 into 60 kB: at its own size each pixel
    // gets a hundredth of a bit, and the samples find a lower height that
    // looks more like it.
    const fs::path clip = root_ / "fullhd.mp4";
    const platform::ChildRun made =
        platform::RunToEnd({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                            "mandelbrot=size=1920x1080:rate=30", "-t", "2", "-c:v", "libx264",
                            "-preset", "ultrafast", "-threads", "4", clip.string()});
    ASSERT_TRUE(made.exit.Succeeded()) << made.err;
    SourceMedia media;
    media.path = clip.string();
    media.fileBytes = static_cast<std::int64_t>(fs::file_size(clip));
    media.durationSeconds = Rational(2);
    media.video.codec = "h264";
    media.video.width = 1920;
    media.video.height = 1080;
    media.video.averageFrameRate = Rational(30);
    media.video.frames = 60;
    // Sets 60,000 bytes for 2 s of 1920x1080.
    FitRequest request = Request("smaller.mp4", 60'000);
    request.source = clip;
    // With no audio tracks, the whole limit goes to the picture.
    request.audio.clear();
    request.scaleAuto = true;
    const std::set<std::string> before = Listing();
    const FitPlan plan = std::get<FitPlan>(PlanFit(request, media));
    // With scaleAuto on, the plan offers heights to sample.
    ASSERT_FALSE(plan.heightCandidates.empty());
    JobEvents events;
    events.note = [](const std::string& line) { std::cout << "  " << line << "\n"; };
    std::set<JobState> states;
    // Records every state a progress event reports.
    events.progress = [&](const JobProgress& progress) { states.insert(progress.state); };
    FitJob job(request, plan, std::move(events));
    job.Start();
    RunFitJob(job, -1, {});
    const JobResult& result = job.Result();
    ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
    // Both sampling and measuring a sample took place.
    EXPECT_TRUE(states.count(JobState::SamplingPicture) && states.count(JobState::MeasuringSample));
    ASSERT_TRUE(result.heightChoice);
    // at() throws if chosen is not an index into the candidates.
    const HeightCandidate& chosen = result.heightCandidates.at(result.heightChoice->chosen);
    EXPECT_LT(chosen.height, 1080) << result.heightChoice->why;
    ASSERT_TRUE(chosen.ssim);
    ASSERT_TRUE(result.heightCandidates.front().ssim);
    // The chosen height scored a higher SSIM than the first candidate.
    EXPECT_GT(*chosen.ssim, *result.heightCandidates.front().ssim);
    // The candidates that have an SSIM are the ones sampled, and there may be no more than
    // kMostSamples of them.
    const auto sampled =
        std::count_if(result.heightCandidates.begin(), result.heightCandidates.end(),
                      [](const HeightCandidate& c) { return c.ssim.has_value(); });
    EXPECT_LE(sampled, kMostSamples);

    // The file is made at the chosen size, and nothing of the samples is left.
    const platform::ChildRun probed =
        platform::RunToEnd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", request.output.string()});
    // csv=p=0 prints width,height followed by a newline.
    EXPECT_EQ(probed.out,
              std::to_string(chosen.width) + "," + std::to_string(chosen.height) + "\n");
    EXPECT_LE(fs::file_size(request.output), 60'000U);
    std::set<std::string> expected = before;
    expected.insert("smaller.mp4");
    EXPECT_EQ(Listing(), expected) << "work files were left behind";
}

// Each codec beyond H.264 into the containers that hold it, on a clip small
// enough for AV1 and HEVC: 2 s of noise at 320x180.
struct CodecJobRow {
    const char* name;
    const char* output;
    budget::VideoCodec codec;
    const char* codecTag; // as ffprobe names the stream's tag
};

// Encodes one 2 s source for the whole suite and fits it into each row's codec and container.
class CodecFitJob : public testing::TestWithParam<CodecJobRow> {
protected:
    static constexpr int kClipSeconds = 2;
    // Sets 60,000 bytes for the 2 s clip.
    static constexpr std::int64_t kLimit = 60'000;

    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "fitcodec-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Uses the same noisy pattern and tone as FitJobTest's source, at 320x180 and 25 fps.
        const platform::ChildRun made =
            platform::RunToEnd({"ffmpeg",
                                "-v",
                                "error",
                                "-nostdin",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc2=size=320x180:rate=25,noise=alls=30:allf=t",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:sample_rate=48000",
                                "-t",
                                std::to_string(kClipSeconds),
                                "-c:v",
                                "libx264",
                                "-preset",
                                "ultrafast",
                                "-crf",
                                "20",
                                "-c:a",
                                "aac",
                                "-b:a",
                                "128k",
                                (root_ / "source.mkv").string()});
        ASSERT_TRUE(made.exit.Succeeded()) << made.err;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // Describes the source as the encode makes it: 50 frames, and AAC at index 1 at 128 kbit/s.
    static SourceMedia Source() {
        SourceMedia media;
        media.path = (root_ / "source.mkv").string();
        media.fileBytes = static_cast<std::int64_t>(fs::file_size(media.path));
        media.durationSeconds = Rational(kClipSeconds);
        media.video.codec = "h264";
        media.video.width = 320;
        media.video.height = 180;
        media.video.averageFrameRate = Rational(25);
        media.video.frames = 25 * kClipSeconds;
        AudioStreamFacts audio;
        audio.index = 1;
        audio.codec = "aac";
        audio.durationSeconds = Rational(kClipSeconds);
        audio.bitsPerSecond = Rational(128000);
        media.audio.push_back(audio);
        return media;
    }

    static fs::path root_;
};

fs::path CodecFitJob::root_;

TEST_P(CodecFitJob, FitsAndPlays) {
    const CodecJobRow& row = GetParam();
    // Builds the request like FitJobTest's Request, but with the row's video codec.
    FitRequest request;
    request.source = root_ / "source.mkv";
    request.output = root_ / row.output;
    request.container = *budget::ContainerOfName(row.output);
    request.videoCodec = row.codec;
    request.limitBytes = kLimit;
    request.marginPercent = Rational(1);
    request.encoderPreset = "veryfast";
    request.audio = {AudioTrackChoice{AudioChoice::Encode, 64000}};
    JobEvents events;
    events.note = [](const std::string& line) { std::cout << "  " << line << "\n"; };
    FitJob job(request, std::get<FitPlan>(PlanFit(request, Source())), std::move(events));
    job.Start();
    RunFitJob(job, -1, {});
    const JobResult& result = job.Result();
    std::cout << "  " << result.message << "\n";
    ASSERT_EQ(result.end, JobEnd::Fitted) << result.message;
    const auto bytes = static_cast<std::int64_t>(fs::file_size(request.output));
    EXPECT_LE(bytes, kLimit);
    // Far below would be a rate control that misread the clip (libaom at a
    // millisecond time base made a sixth of its rate).
    EXPECT_GE(bytes, kLimit * 6 / 10);

    // Prints key=value lines for the first video stream.
    const platform::ChildRun probed =
        platform::RunToEnd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,codec_tag_string,pix_fmt", "-of",
                            "default=noprint_wrappers=1", request.output.string()});
    ASSERT_TRUE(probed.exit.Succeeded()) << probed.err;
    // The codec name must match the name FactsOf gives for the row's codec.
    EXPECT_NE(probed.out.find("codec_name=" + std::string(budget::FactsOf(row.codec).name)),
              std::string::npos)
        << probed.out;
    // The newline makes this the whole value, so a longer format name that begins with yuv420p
    // does not match.
    EXPECT_NE(probed.out.find("pix_fmt=yuv420p\n"), std::string::npos) << probed.out;
    // An empty tag means the stream's tag is not checked.
    if (*row.codecTag != '\0') {
        EXPECT_NE(probed.out.find("codec_tag_string=" + std::string(row.codecTag)),
                  std::string::npos)
            << probed.out;
    }
    // It plays: decoded whole, ffmpeg has nothing to say.
    const platform::ChildRun decoded = platform::RunToEnd(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", request.output.string(), "-f", "null", "-"});
    // Decoding to the null muxer at -v error prints only errors, so an empty stderr means there
    // were none.
    EXPECT_TRUE(decoded.exit.Succeeded());
    EXPECT_EQ(decoded.err, "");
}

// Each row's name names its test. Only the mp4 rows check a tag: av01, hvc1 or vp09.
INSTANTIATE_TEST_SUITE_P(
    FitJob, CodecFitJob,
    testing::Values(CodecJobRow{"Av1IntoMp4", "av1.mp4", budget::VideoCodec::Av1, "av01"},
                    CodecJobRow{"Av1IntoMatroska", "av1.mkv", budget::VideoCodec::Av1, ""},
                    CodecJobRow{"Av1IntoWebm", "av1.webm", budget::VideoCodec::Av1, ""},
                    CodecJobRow{"HevcIntoMp4AsHvc1", "hevc.mp4", budget::VideoCodec::Hevc, "hvc1"},
                    CodecJobRow{"HevcIntoTransportStream", "hevc.ts", budget::VideoCodec::Hevc, ""},
                    CodecJobRow{"Vp9IntoMp4", "vp9.mp4", budget::VideoCodec::Vp9, "vp09"}),
    [](const testing::TestParamInfo<CodecJobRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace quillmere::fit
