/*
 * Checks what PlanFit decides for a request against a described source, and what ffmpeg arguments
 * the command builders make from the plan it returns. Film and PhoneClip describe the sources, and
 * Request gives a request that each test then changes. PlanFit returns either a FitPlan or a
 * PlanRefusal with a stop kind and its words, and the tests read both. The commands are vectors of
 * arguments, searched with Contains for flags that must sit side by side in order. No state is
 * shared between tests: each builds its own source, request and plan.
 */
#include "fitplan.h"
#include "picturesample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace quillmere::fit {
namespace {

using budget::Container;
using budget::Rational;

// A 90 s 1080p source at 30 fps with an AAC and an AC-3 track and a subtitle.
SourceMedia Film() {
    SourceMedia media;
    media.path = "film.mkv";
    // 500 MB is far over the default 20 MB limit, so no plan is refused as already fitting unless
    // a test lowers this.
    media.fileBytes = 500'000'000;
    media.durationSeconds = Rational(90);
    media.chapters = 3;
    media.video.codec = "h264";
    media.video.width = 1920;
    media.video.height = 1080;
    media.video.averageFrameRate = Rational(30);
    media.video.frames = 2700;
    media.video.bytes = 480'000'000;
    for (const auto& [codec, bytes, rate] :
         {std::tuple{"aac", 1'440'000, 128000}, std::tuple{"ac3", 4'320'000, 384000}}) {
        AudioStreamFacts track;
        // `index` counts every stream with the video at 0, so the tracks are streams 1 and 2.
        // `audioIndex` counts among the audio tracks only, as in "0:a:1".
        track.index = static_cast<int>(media.audio.size()) + 1;
        track.audioIndex = static_cast<int>(media.audio.size());
        track.codec = codec;
        track.bytes = bytes;
        track.durationSeconds = Rational(90);
        track.bitsPerSecond = Rational(rate);
        media.audio.push_back(track);
    }
    // The subtitle is stream 3, which the second pass maps as "0:3".
    media.others.push_back({.index = 3, .kind = "subtitle", .codec = "subrip"});
    return media;
}

// No audio choices are given, so each track takes the plan's default.
FitRequest Request(Container container = Container::Mp4) {
    FitRequest request;
    request.source = "/films/film.mkv";
    request.output = "/films/small.mp4";
    request.container = container;
    // A 1% margin.
    request.limitBytes = 20'000'000;
    request.marginPercent = Rational(1);
    return request;
}

std::string Joined(const std::vector<std::string>& command) {
    // Quoted as a shell would read the command, for failure messages.
    return CommandText(command);
}

bool Contains(const std::vector<std::string>& command, const std::vector<std::string>& run) {
    // std::search needs the run as adjacent elements in the same order, so a flag and its value
    // only match side by side.
    return std::search(command.begin(), command.end(), run.begin(), run.end()) != command.end();
}

struct RefusalCase {
    std::string name;
    Container container;
    std::vector<AudioTrackChoice> audio;
    std::optional<int> scale;
    std::optional<Rational> cut;
    std::int64_t fileBytes;
    PlanStop stop;
    std::string says;
};

class PlanRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(PlanRefusals, SayWhy) {
    const RefusalCase& row = GetParam();
    FitRequest request = Request(row.container);
    request.audio = row.audio;
    request.scaleHeight = row.scale;
    request.cutSeconds = row.cut;
    SourceMedia media = Film();
    // Set per row so the already-fits boundary can be placed on each side of the limit.
    media.fileBytes = row.fileBytes;
    const auto plan = PlanFit(request, media);
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(plan));
    const PlanRefusal& refusal = std::get<PlanRefusal>(plan);
    EXPECT_EQ(refusal.stop, row.stop);
    EXPECT_NE(refusal.message.find(row.says), std::string::npos) << refusal.message;
}

const AudioTrackChoice kCopy{AudioChoice::Copy, 0};
const AudioTrackChoice kDrop{AudioChoice::Drop, 0};

// The audio choices go by track order: {kCopy, kDrop} copies the AAC track and {kDrop, kCopy} the
// AC-3 one. The last two rows show that a source exactly at the 20,000,000 B limit counts as
// fitting, just as one a byte under does.
INSTANTIATE_TEST_SUITE_P(Fit, PlanRefusals,
                         testing::ValuesIn(std::vector<RefusalCase>{
                             {"AacCopiedIntoWebm",
                              Container::Webm,
                              {kCopy, kDrop},
                              {},
                              {},
                              500'000'000,
                              PlanStop::Refused,
                              "aac, which webm cannot hold"},
                             {"Ac3CopiedIntoWebm",
                              Container::Webm,
                              {kDrop, kCopy},
                              {},
                              {},
                              500'000'000,
                              PlanStop::Refused,
                              "ac3, which webm cannot hold"},
                             {"ThreeChoicesForTwoTracks",
                              Container::Mp4,
                              {kCopy, kCopy, kCopy},
                              {},
                              {},
                              500'000'000,
                              PlanStop::Refused,
                              "has 2 audio tracks"},
                             {"ScaledAboveTheSource",
                              Container::Mp4,
                              {},
                              1440,
                              {},
                              500'000'000,
                              PlanStop::Refused,
                              "above the source's height of 1080"},
                             {"CutLongerThanTheSource",
                              Container::Mp4,
                              {},
                              {},
                              Rational(91),
                              500'000'000,
                              PlanStop::Refused,
                              "past the end of film.mkv"},
                             {"SourceAlreadyFits",
                              Container::Mp4,
                              {},
                              {},
                              {},
                              19'999'999,
                              PlanStop::AlreadyFits,
                              "already fits"},
                             {"SourceExactlyAtTheLimitAlreadyFits",
                              Container::Mp4,
                              {},
                              {},
                              {},
                              20'000'000,
                              PlanStop::AlreadyFits,
                              "already fits"},
                         }),
                         [](const testing::TestParamInfo<RefusalCase>& row) {
                             return row.param.name;
                         });

// The audio alone is over the limit, a different stop from a plain refusal.
TEST(PlanFit, TheLimitBelowTheAudioAloneIsNothingFits) {
    FitRequest request = Request();
    request.limitBytes = 5'000'000; // the two copied tracks take 5.76 MB
    request.audio = {kCopy, kCopy};
    const auto plan = PlanFit(request, Film());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(plan));
    EXPECT_EQ(std::get<PlanRefusal>(plan).stop, PlanStop::NothingFits);
}

// The source is within the limit, so without evenIfItFits PlanFit would stop with AlreadyFits.
TEST(PlanFit, ASourceWithinTheLimitIsPlannedWhenAskedEvenIfItFits) {
    SourceMedia film = Film();
    film.fileBytes = 10'000'000; // within the request's 20 MB
    FitRequest request = Request(Container::Mkv);
    request.evenIfItFits = true;
    const auto plan = PlanFit(request, film);
    ASSERT_TRUE(std::holds_alternative<FitPlan>(plan)) << std::get<PlanRefusal>(plan).message;
    EXPECT_EQ(std::get<FitPlan>(plan).muxer, "matroska");
}

TEST(PlanFit, BudgetsCopiesAtTheirMeasuredBytesAndDropsTheRest) {
    FitRequest request = Request(Container::Mkv);
    request.audio = {kCopy, kDrop};
    // The dropped AC-3 track is left out of plan.audio, so the copied AAC track is the only entry.
    const auto plan = std::get<FitPlan>(PlanFit(request, Film()));
    ASSERT_EQ(plan.audio.size(), 1U);
    EXPECT_EQ(plan.audio[0].choice, AudioChoice::Copy);
    // A copy is budgeted at its measured bytes: 1,440,000 × 8 / 90 = 128,000 bit/s.
    EXPECT_EQ(plan.audio[0].bitsPerSecond, 128000);
    EXPECT_EQ(plan.streams.audioBitsPerSecond, std::vector<budget::Int128>{128000});
    ASSERT_EQ(plan.dropped.size(), 1U); // the AC-3 track; Matroska keeps the subtitle
    ASSERT_EQ(plan.subtitles.size(), 1U);
    EXPECT_EQ(plan.subtitles[0].encoder, "copy");
    EXPECT_EQ(plan.framesPerSecond, Rational(30));
    EXPECT_EQ(plan.muxer, "matroska");
    EXPECT_GT(plan.firstKbps, 1000);
}

TEST(PlanFit, ChaptersAreKeptWhereTheContainerHoldsThemAndSaidWhereNot) {
    const auto mkv = std::get<FitPlan>(PlanFit(Request(Container::Mkv), Film()));
    EXPECT_TRUE(mkv.keepsChapters);
    EXPECT_EQ(mkv.chapters, 3);
    FitRequest ts = Request(Container::MpegTs);
    ts.audio = {kDrop};
    // The MPEG-TS request drops the audio; the chapters are then the only loss the dropped list is
    // checked for.
    const auto plan = std::get<FitPlan>(PlanFit(ts, Film()));
    EXPECT_FALSE(plan.keepsChapters);
    EXPECT_TRUE(std::any_of(plan.dropped.begin(), plan.dropped.end(), [](const std::string& d) {
        return d == "3 chapters, which mpeg-ts cannot hold";
    }));
    SourceMedia none = Film();
    none.chapters = 0;
    const auto bare = std::get<FitPlan>(PlanFit(Request(Container::Mkv), none));
    // With no chapters on the source, nothing is added to the dropped list.
    EXPECT_FALSE(bare.keepsChapters); // nothing to keep, nothing said
    // Both plans lose the same things, apart from a chapters entry that is not added when there
    // are no chapters.
    EXPECT_EQ(bare.dropped.size(), mkv.dropped.size());
}

TEST(PlanFit, TheSecondPassMapsEveryKeptTrackAndNamesItsFormat) {
    FitRequest request = Request();
    request.audio = {kCopy, AudioTrackChoice{AudioChoice::Encode, 96500}};
    const auto plan = std::get<FitPlan>(PlanFit(request, Film()));
    // The pass-log prefix, the encoded audio and the try, in that order.
    const JobPaths paths{"/films/.small.mp4.fit-1/pass", "/films/.small.mp4.fit-1/audio",
                         "/films/.small.mp4.fit-1/try"};
    const std::vector<std::string> audio = AudioPassCommand(request, plan, paths);
    EXPECT_TRUE(Contains(audio, {"-map", "0:a:1", "-c:a:0", "aac", "-b:a:0", "96500"}))
        << Joined(audio); // in bit/s, never a bare "96" that means 96 bit/s
    EXPECT_TRUE(Contains(audio, {"-f", "matroska", "file:/films/.small.mp4.fit-1/audio"}));

    const std::vector<std::string> first = FirstPassCommand(request, plan, paths);
    EXPECT_TRUE(Contains(first, {"-pass", "1", "-passlogfile", "/films/.small.mp4.fit-1/pass"}));
    EXPECT_TRUE(Contains(first, {"-f", "null", "-"}));

    const std::vector<std::string> second = SecondPassCommand(request, plan, paths, 7000);
    const std::string text = Joined(second);
    // The encoded audio holds the source's timestamps, anchored at +1000 s.
    EXPECT_TRUE(Contains(audio, {"-output_ts_offset", "1000"})) << Joined(audio);
    // -itsoffset -1000 shifts the encoded audio back by the 1000 s its own pass added, while
    // -copyts keeps the source's times, so both inputs line up on the source's clock.
    EXPECT_TRUE(Contains(second, {"-copyts", "-i", "file:/films/film.mkv", "-itsoffset",
                                  "-1000.000000", "-i", "file:/films/.small.mp4.fit-1/audio"}))
        << text;
    EXPECT_TRUE(Contains(second, {"-b:v", "7000000", "-pass", "2"})) << text;
    // The copied track comes from the source and the encoded one from the audio file, and both are
    // copied as they are into the try.
    EXPECT_TRUE(Contains(second, {"-map", "0:a:0", "-map", "1:a:0", "-c:a", "copy"})) << text;
    EXPECT_TRUE(Contains(second, {"-fps_mode", "passthrough"})) << text;
    EXPECT_TRUE(Contains(second, {"-f", "mp4", "file:/films/.small.mp4.fit-1/try"})) << text;
    EXPECT_EQ(second[0], "ffmpeg");
    EXPECT_TRUE(Contains(second, {"-y"}));
    // Text subtitles go into MP4 as mov_text.
    EXPECT_TRUE(Contains(second, {"-map", "0:3", "-c:s:0", "mov_text"})) << text;
    EXPECT_TRUE(Contains(second, {"-map_chapters", "0"})) << text;
}

// Every try is a second pass from the one first pass, so the first pass holds
// no rate-bound option; each second pass holds its VBV at its own rate, in
// the unit of -b:v.
TEST(PlanFit, OnlyTheSecondPassHoldsAVbvAtItsOwnRate) {
    const FitRequest request = Request();
    const auto plan = std::get<FitPlan>(PlanFit(request, Film()));
    const JobPaths paths{"pass", "audio", "try"};
    const std::vector<std::string> first = FirstPassCommand(request, plan, paths);
    EXPECT_FALSE(Contains(first, {"-maxrate"})) << Joined(first);
    EXPECT_FALSE(Contains(first, {"-bufsize"})) << Joined(first);
    // The VBV is tied to each second pass's own rate in bit/s, 1.45 and 2 times it. For example,
    // at 1700 kbit/s the maxrate is 2,465,000 and the bufsize 3,400,000.
    for (const budget::Int128 kbps : {1700, 1631}) {
        const std::vector<std::string> second = SecondPassCommand(request, plan, paths, kbps);
        EXPECT_TRUE(Contains(second, {"-maxrate", budget::ToDecimalString(kbps * 1450), "-bufsize",
                                      budget::ToDecimalString(kbps * 2000)}))
            << Joined(second);
    }
    // The WebM request plans VP9, and its second pass carries no maxrate at all.
    const std::vector<std::string> webm = SecondPassCommand(
        Request(Container::Webm), std::get<FitPlan>(PlanFit(Request(Container::Webm), Film())),
        paths, 1700);
    EXPECT_FALSE(Contains(webm, {"-maxrate"})) << Joined(webm);
    // libvpx takes its frame rate from the time base: a millisecond one made
    // a file a fifth of its rate. libx264 keeps every frame's own time.
    EXPECT_FALSE(Contains(webm, {"-enc_time_base:v"})) << Joined(webm);
    // The same request and plan as the loop above, now checked for -enc_time_base:v -1.
    EXPECT_TRUE(
        Contains(SecondPassCommand(request, plan, paths, 1700), {"-enc_time_base:v", "-1"}));
}

struct CodecRow {
    std::string name;
    Container container;
    std::optional<budget::VideoCodec> codec; // none: the container's own
    std::string refused;                     // what the refusal says; empty when planned
    std::string encoder;
    std::vector<std::string> firstPass; // the pass words of the first pass
    std::vector<std::string> secondPass;
    bool tagged = false;        // -tag:v hvc1
    // "150" below is the 30 frames/s film's 5 s.
    std::string keyframes = {}; // the -g both passes get; empty for the encoder's own
};

class CodecPlan : public testing::TestWithParam<CodecRow> {};

// Each codec is planned in the containers that hold it, with its own pass
// words, and refused in words by the others before anything runs.
TEST_P(CodecPlan, RunsItsOwnTwoPassesOrIsRefused) {
    const CodecRow& row = GetParam();
    FitRequest request = Request(row.container);
    request.videoCodec = row.codec;
    request.audio = {kDrop};
    const auto planned = PlanFit(request, Film());
    if (!row.refused.empty()) {
        ASSERT_TRUE(std::holds_alternative<PlanRefusal>(planned));
        EXPECT_EQ(std::get<PlanRefusal>(planned).stop, PlanStop::Refused);
        EXPECT_EQ(std::get<PlanRefusal>(planned).message, row.refused);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<FitPlan>(planned));
    const FitPlan& plan = std::get<FitPlan>(planned);
    const JobPaths paths{"/w/pass", "/w/audio", "/w/try"};
    const std::vector<std::string> first = FirstPassCommand(request, plan, paths);
    const std::vector<std::string> second = SecondPassCommand(request, plan, paths, 900);
    // The same checks run against both passes, each with its own pass words.
    for (const auto& [command, words] :
         {std::pair{first, row.firstPass}, {second, row.secondPass}}) {
        EXPECT_TRUE(Contains(command, {"-c:v", row.encoder})) << Joined(command);
        EXPECT_TRUE(Contains(command, words)) << Joined(command);
        EXPECT_TRUE(Contains(command, {"-pix_fmt", "yuv420p"})) << Joined(command);
        EXPECT_EQ(Contains(command, {"-tag:v", "hvc1"}), row.tagged) << Joined(command);
        if (row.keyframes.empty()) {
            // With no -g at all, the encoder's own keyframe spacing is kept.
            EXPECT_FALSE(Contains(command, {"-g"})) << Joined(command);
        } else {
            EXPECT_TRUE(Contains(command, {"-g", row.keyframes})) << Joined(command);
        }
    }
    // A codec that names its passes itself gets no ffmpeg pass log, which
    // would only be an empty file of ffmpeg's.
    EXPECT_EQ(Contains(first, {"-pass", "1"}), budget::FactsOf(plan.videoCodec).ffmpegPasses)
        << Joined(first);
}

const std::vector<std::string> kFfmpegPass1{"-pass", "1", "-passlogfile", "/w/pass"};
const std::vector<std::string> kFfmpegPass2{"-pass", "2", "-passlogfile", "/w/pass"};

// The HevcInTransportStream row checks the -x265-params value on its own. The whole parameter
// string must still appear as one argument.
INSTANTIATE_TEST_SUITE_P(Fit, CodecPlan,
                         testing::ValuesIn(std::vector<CodecRow>{
                             {"NoneGivenIsH264InMp4",
                              Container::Mp4,
                              {},
                              "",
                              "libx264",
                              kFfmpegPass1,
                              kFfmpegPass2,
                              false},
                             {"NoneGivenIsVp9InWebm",
                              Container::Webm,
                              {},
                              "",
                              "libvpx-vp9",
                              kFfmpegPass1,
                              kFfmpegPass2,
                              false},
                             {"HevcInMp4IsTaggedForApplePlayers",
                              Container::Mp4,
                              budget::VideoCodec::Hevc,
                              "",
                              "libx265",
                              {"-x265-params", "pass=1:stats=/w/pass-0.log:log-level=error:info=0"},
                              {"-x265-params", "pass=2:stats=/w/pass-0.log:log-level=error:info=0"},
                              true},
                             {"HevcInMatroskaIsNotTagged",
                              Container::Mkv,
                              budget::VideoCodec::Hevc,
                              "",
                              "libx265",
                              {"-x265-params", "pass=1:stats=/w/pass-0.log:log-level=error:info=0"},
                              {"-x265-params", "pass=2:stats=/w/pass-0.log:log-level=error:info=0"},
                              false},
                             {"HevcInTransportStream",
                              Container::MpegTs,
                              budget::VideoCodec::Hevc,
                              "",
                              "libx265",
                              {"pass=1:stats=/w/pass-0.log:log-level=error:info=0"},
                              {"pass=2:stats=/w/pass-0.log:log-level=error:info=0"},
                              false},
                             // A keyframe every 5 s of the film's 30 fps.
                             {"Av1InMp4", Container::Mp4, budget::VideoCodec::Av1, "", "libaom-av1",
                              kFfmpegPass1, kFfmpegPass2, false, "150"},
                             {"Av1InWebm", Container::Webm, budget::VideoCodec::Av1, "",
                              "libaom-av1", kFfmpegPass1, kFfmpegPass2, false, "150"},
                             {"Vp9InMatroska", Container::Mkv, budget::VideoCodec::Vp9, "",
                              "libvpx-vp9", kFfmpegPass1, kFfmpegPass2, false},
                             {"HevcInWebmIsRefused",
                              Container::Webm,
                              budget::VideoCodec::Hevc,
                              "WebM video holds VP9 or AV1 only: not HEVC",
                              "",
                              {},
                              {},
                              false},
                             {"H264InWebmIsRefused",
                              Container::Webm,
                              budget::VideoCodec::H264,
                              "WebM video holds VP9 or AV1 only: not H.264",
                              "",
                              {},
                              {},
                              false},
                             {"Av1InAviIsRefused",
                              Container::Avi,
                              budget::VideoCodec::Av1,
                              "AVI video holds H.264 only: not AV1",
                              "",
                              {},
                              {},
                              false},
                             {"Vp9InTransportStreamIsRefused",
                              Container::MpegTs,
                              budget::VideoCodec::Vp9,
                              "MPEG transport stream holds H.264 or HEVC only: not VP9",
                              "",
                              {},
                              {},
                              false},
                         }),
                         [](const testing::TestParamInfo<CodecRow>& row) {
                             // The row's name becomes the test's name, so each name must be unique
                             // and usable as an identifier.
                             return row.param.name;
                         });

// libaom, like libvpx, takes its frame rate from the time base: at the
// source's millisecond one a 2 s clip asked for 200k came out at 30k.
// libx265, like libx264, keeps every frame's own time.
TEST(PlanFit, EncodersThatCountFramesByTheTimeBaseKeepItAtTheRate) {
    const JobPaths paths{"pass", "audio", "try"};
    // The bool is whether the second pass sets -enc_time_base:v -1: AV1 without it and HEVC with
    // it.
    for (const auto& [codec, ownTimes] :
         {std::pair{budget::VideoCodec::Av1, false}, {budget::VideoCodec::Hevc, true}}) {
        FitRequest request = Request(Container::Mkv);
        request.videoCodec = codec;
        const auto plan = std::get<FitPlan>(PlanFit(request, Film()));
        const std::vector<std::string> second = SecondPassCommand(request, plan, paths, 900);
        EXPECT_EQ(Contains(second, {"-enc_time_base:v", "-1"}), ownTimes) << Joined(second);
    }
}

TEST(PlanFit, CountsTheAudioPacketsTheEncodersWrite) {
    SourceMedia media = Film();
    for (AudioStreamFacts& track : media.audio) {
        // Both tracks get a 48 kHz rate, so the packet rate of the encoded audio follows from its
        // frame size.
        track.sampleRate = 48000;
    }
    const AudioTrackChoice encode{AudioChoice::Encode, 128000};
    FitRequest request = Request(Container::Mp4);
    request.audio = {encode};
    // 48000 / 1024 = 46.875 packets a second.
    EXPECT_EQ(std::get<FitPlan>(PlanFit(request, media)).streams.audioPacketsPerSecond,
              Rational(48000, 1024)); // AAC frames, for both tracks alike
    request = Request(Container::Webm);
    request.audio = {encode};
    EXPECT_EQ(std::get<FitPlan>(PlanFit(request, media)).streams.audioPacketsPerSecond,
              Rational(50)); // Opus, 20 ms
    // Copied packets are counted from the source. 4219 over 90 s is about 46.878 a second, which
    // does not equal the encoded track's 46.875, so the plan holds no single audio packet rate.
    media.audio[0].packets = 4219;
    request = Request(Container::Mkv);
    request.audio = {kCopy, encode}; // 46.88 counted against 46.875 encoded
    EXPECT_FALSE(std::get<FitPlan>(PlanFit(request, media)).streams.audioPacketsPerSecond);
}

TEST(PlanFit, ScalingKeepsTheDisplayedShapeAtAnEvenWidth) {
    SourceMedia media = Film();
    media.video.width = 720; // PAL 16:9 anamorphic: 720 x 576 at 64:45
    media.video.height = 576;
    media.video.sampleAspect = Rational(64, 45);
    FitRequest request = Request();
    request.scaleHeight = 360;
    const auto plan = std::get<FitPlan>(PlanFit(request, media));
    // Shown at 720 × 64/45 = 1024 wide over 576 lines. At 360 lines that is 1024 × 360 / 576 =
    // 640.
    EXPECT_EQ(plan.picture.width, 640); // 720 x 64/45 x 360/576
    EXPECT_EQ(plan.picture.height, 360);
    const JobPaths paths{"p", "a", "t"};
    EXPECT_TRUE(Contains(SecondPassCommand(request, plan, paths, 900),
                         {"-vf", "scale=640:360,setsar=1,format=yuv420p"}));
    request.scaleHeight = 301; // odd heights and widths round to even
    const auto odd = std::get<FitPlan>(PlanFit(request, media));
    EXPECT_EQ(odd.picture.height % 2, 0);
    EXPECT_EQ(odd.picture.width % 2, 0);
}

TEST(PlanFit, AutoScalePlansAtTheSourceAndListsTheShownSizes) {
    SourceMedia media = Film();
    // A phone clip, turned: shown 1080 wide and 1920 high.
    media.video.width = 1920;
    media.video.height = 1080;
    media.video.rotationDegrees = 90;
    // 5400 frames over the film's 90 s is 60 frames/s.
    media.video.frames = 5400; // 60 fps
    // Top field first, which the deinterlacer below takes as parity=tff.
    media.video.fieldOrder = "tt";
    FitRequest request = Request();
    request.scaleAuto = true;
    const auto plan = std::get<FitPlan>(PlanFit(request, media));
    EXPECT_EQ(plan.picture.width, 1080);
    EXPECT_EQ(plan.picture.height, 1920);
    ASSERT_GE(plan.heightCandidates.size(), 4U);
    EXPECT_EQ(CandidateText(plan.heightCandidates[0]), "1080x1920 at 60 fps");
    // 810 × 1440 × 60 = 69,984,000 pixels a second, above 1080 × 1920 × 30 = 62,208,000. The
    // candidates are listed in that order.
    EXPECT_EQ(CandidateText(plan.heightCandidates[1]),
              "810x1440 at 60 fps"); // more pixels a second
    EXPECT_EQ(CandidateText(plan.heightCandidates[2]), "1080x1920 at 30 fps");
    EXPECT_EQ(plan.heightCandidates[0].bitsPerPixel, BitsPerPixel(plan, plan.firstKbps));

    // At a lower size and half the rate: scaled after the deinterlacing, in
    // square pixels, at a constant rate whose frames the try must hold.
    const auto lower =
        std::find_if(plan.heightCandidates.begin(), plan.heightCandidates.end(),
                     [](const HeightCandidate& c) { return c.height == 720 && c.halvedRate; });
    ASSERT_NE(lower, plan.heightCandidates.end());
    const FitPlan at = AtCandidate(plan, *lower);
    // At 720 lines the shown width is 1080 × 720 / 1920 = 405, rounded down to the even 404.
    EXPECT_EQ(at.picture.width, 404);
    EXPECT_EQ(at.picture.height, 720);
    ASSERT_TRUE(at.scaledFrom);
    EXPECT_EQ(at.scaledFrom->height, 1920);
    EXPECT_EQ(at.framesPerSecond, Rational(30));
    EXPECT_EQ(at.streams.framesPerSecond, Rational(30));
    // Halving the rate halves the frames: 30 × 90 = 2700.
    EXPECT_EQ(at.videoFrames, Rational(2700));
    const std::vector<std::string> second = SecondPassCommand(request, at, {"p", "a", "t"}, 900);
    EXPECT_TRUE(Contains(second, {"-r", "30/1", "-fps_mode", "cfr"}));
    const std::string vf = Joined(second);
    EXPECT_NE(vf.find("bwdif=mode=send_frame:parity=tff:deint=all,scale=404:720,setsar=1,"
                      "format=yuv420p"),
              std::string::npos)
        << vf;
    // The candidate at the source's own size is the plan as it is.
    EXPECT_EQ(AtCandidate(plan, plan.heightCandidates[0]).videoFilters, plan.videoFilters);

    // The sample: the cut's pieces at the source's rate, then the size and the halved rate.
    const std::string sample = Joined(SampleEncodeCommand(request, plan, *lower, 900, "/s"));
    // In the sample, the pieces are joined and retimed at the source's 60 fps, deinterlaced, then
    // scaled, and only after that brought to 30 fps.
    EXPECT_NE(sample.find("concat=n=3:v=1:a=0,setpts=N/(60/1)/TB,bwdif"), std::string::npos)
        << sample;
    EXPECT_NE(sample.find("scale=404:720,setsar=1,format=yuv420p,fps=30/1"), std::string::npos)
        << sample;
    EXPECT_NE(sample.find("-b:v 900000"), std::string::npos) << sample;
    const std::string measure = Joined(SampleSsimCommand(request, plan, *lower, "/s"));
    EXPECT_NE(measure.find("[3:v:0]setpts=PTS-STARTPTS,fps=60/1"), std::string::npos) << measure;
    // Three pieces of 2 s from the middles of the cut's thirds, each read on its own.
    EXPECT_TRUE(Contains(SampleSsimCommand(request, plan, *lower, "/s"),
                         {"-ss", "74.000000", "-t", "2.000000", "-i", "file:/films/film.mkv"}));

    // A fixed height asked for together with the automatic scale is refused.
    request.scaleHeight = 720;
    EXPECT_TRUE(std::holds_alternative<PlanRefusal>(PlanFit(request, media)));
    request.scaleHeight.reset();
    request.framesPerSecond = Rational(60); // a rate asked for is never halved
    const auto atGivenRate = std::get<FitPlan>(PlanFit(request, media));
    for (const HeightCandidate& candidate : atGivenRate.heightCandidates) {
        EXPECT_FALSE(candidate.halvedRate) << CandidateText(candidate);
    }
}

TEST(PlanFit, SamplesAreATenthOfTheCutFromOneToSixSeconds) {
    // Each row is the cut's length, the number of pieces and their total. A tenth of the cut is
    // kept between 1 and 6 s: 4 s gives 1 s, 25 s gives 2.5 s and 5400 s gives 6 s. A cut shorter
    // than 1 s, such as 1/2 s, is sampled whole.
    for (const auto& [seconds, pieces, total] :
         {std::tuple{Rational(1, 2), 1, Rational(1, 2)}, std::tuple{Rational(4), 1, Rational(1)},
          std::tuple{Rational(25), 1, Rational(5, 2)}, std::tuple{Rational(30), 3, Rational(3)},
          std::tuple{Rational(5400), 3, Rational(6)}}) {
        const SampleSpan span = SampleSpanOf(seconds);
        EXPECT_EQ(span.pieces, pieces) << budget::ToFixedString(seconds, 1);
        EXPECT_EQ(span.TotalSeconds(), total) << budget::ToFixedString(seconds, 1);
        // The pieces' periods add up to the whole cut, so each piece is taken from an equal share
        // of it.
        EXPECT_EQ(span.periodSeconds * Rational(span.pieces), seconds);
    }
}

TEST(PlanFit, ACutAndAFrameRateAreWhatTheOutputHolds) {
    FitRequest request = Request();
    request.cutSeconds = Rational(60);
    request.framesPerSecond = Rational(24000, 1001);
    const auto plan = std::get<FitPlan>(PlanFit(request, Film()));
    EXPECT_EQ(plan.streams.durationSeconds, Rational(60));
    EXPECT_EQ(plan.streams.framesPerSecond, Rational(24000, 1001));
    const std::vector<std::string> second = SecondPassCommand(request, plan, {"p", "a", "t"}, 900);
    // The cut appears in the second pass as -t, to six places.
    EXPECT_TRUE(Contains(second, {"-t", "60.000000"}));
    // A rate asked for is held constant in the output.
    EXPECT_TRUE(Contains(second, {"-r", "24000/1001", "-fps_mode", "cfr"}));
}

TEST(PlanFit, VariableFramesAreBudgetedAsCounted) {
    SourceMedia media = Film();
    media.video.averageFrameRate = Rational(30); // stated
    // 1800 frames over 90 s is 20 a second, below the stated 30.
    media.video.frames = 1800;                   // held: 20 a second
    media.video.variableFrameRate = true;
    const auto kept = std::get<FitPlan>(PlanFit(Request(Container::Mkv), media));
    EXPECT_EQ(kept.framesPerSecond, Rational(20));
    EXPECT_FALSE(kept.constantFrameRate);
    // AVI holds a constant rate: the stated one, with frames repeated.
    const auto avi = std::get<FitPlan>(PlanFit(Request(Container::Avi), media));
    EXPECT_EQ(avi.framesPerSecond, Rational(30));
    EXPECT_TRUE(avi.constantFrameRate);
}

TEST(PlanFit, ASteadyPictureTimedInMillisecondsIsAtItsOwnRate) {
    SourceMedia media = Film();
    media.video.realFrameRate = Rational(60);
    media.video.frames = 480;
    // 480 frames at 60 frames/s should take 8 s. 7.999 s is 1 ms short, less than half a 60 fps
    // frame (about 8.3 ms), so the stated 60 stands.
    media.video.durationSeconds = Rational(7999, 1000); // a tick short
    EXPECT_EQ(std::get<FitPlan>(PlanFit(Request(Container::Mkv), media)).framesPerSecond,
              Rational(60));
    // Half a frame or more off the stated rate is counted as it is held.
    media.video.durationSeconds = Rational(7991, 1000);
    EXPECT_EQ(std::get<FitPlan>(PlanFit(Request(Container::Mkv), media)).framesPerSecond,
              Rational(480'000, 7991));
}

TEST(PlanFit, NeverAboveTheSourcesOwnRate) {
    SourceMedia media = Film();
    // 2,250,000 × 8 / 90 = 200,000 bit/s, the 200 kbit/s ceiling checked below.
    media.video.bytes = 2'250'000; // 200 kbit/s over 90 s
    media.fileBytes = 30'000'000;
    const auto plan = std::get<FitPlan>(PlanFit(Request(), media));
    ASSERT_TRUE(plan.sourceCeilingKbps);
    EXPECT_EQ(*plan.sourceCeilingKbps, 200);
    EXPECT_EQ(plan.firstKbps, 200);
    // The limit would allow more than 200 kbit/s, but the first try is held at the source's own
    // rate.
    EXPECT_GT(plan.budget.videoKbps, 200);
}

TEST(CommandText, QuotesWhatAShellWouldRead) {
    // Arguments with spaces or quotes are wrapped in single quotes, and each ' inside is written
    // as '\'' (close, an escaped quote, reopen). Plain arguments such as scale=640:360 stay bare.
    EXPECT_EQ(CommandText({"ffmpeg", "-i", "file:/a b/it's.mkv", "-vf", "scale=640:360"}),
              "ffmpeg -i 'file:/a b/it'\\''s.mkv' -vf scale=640:360");
}

// 4:2:0 needs even sizes: an odd edge is cut off, never scaled, so the
// pixels keep their shape.
struct PictureRow {
    std::string name;
    int width;
    int height;
    int rotation;
    int wantWidth;
    int wantHeight;
    std::string filters;
};
class PictureTest : public testing::TestWithParam<PictureRow> {};
TEST_P(PictureTest, EvenAndUpright) {
    SourceMedia media = Film();
    media.video.width = GetParam().width;
    media.video.height = GetParam().height;
    media.video.rotationDegrees = GetParam().rotation;
    const auto plan = std::get<FitPlan>(PlanFit(Request(), media));
    EXPECT_EQ(plan.picture.width, GetParam().wantWidth);
    EXPECT_EQ(plan.picture.height, GetParam().wantHeight);
    std::string filters;
    for (const std::string& filter : plan.videoFilters) {
        // The plan's filters joined with commas, as in a -vf argument.
        filters += (filters.empty() ? "" : ",") + filter;
    }
    EXPECT_EQ(filters, GetParam().filters);
}
// Crops keep the top-left corner and take one pixel off the right or bottom edge. A turned source
// is cropped in its shown orientation, so 853 × 480 at 90° becomes 480 × 852.
INSTANTIATE_TEST_SUITE_P(
    Fit, PictureTest,
    testing::ValuesIn(std::vector<PictureRow>{
        {"EvenAsItIs", 1280, 720, 0, 1280, 720, "format=yuv420p"},
        {"OddScreenRecording", 1365, 767, 0, 1364, 766, "crop=1364:766:0:0,format=yuv420p"},
        {"OddWidthRip", 853, 480, 0, 852, 480, "crop=852:480:0:0,format=yuv420p"},
        {"TurnedOddIsCutAsShown", 853, 480, 90, 480, 852, "crop=480:852:0:0,format=yuv420p"},
        {"UpsideDownKeepsItsSize", 1280, 720, 180, 1280, 720, "format=yuv420p"},
    }),
    [](const testing::TestParamInfo<PictureRow>& row) { return row.param.name; });

TEST(PlanFit, SoundThatOutlastsThePictureIsKeptAndThePictureBudgetedOverItsOwnSpan) {
    // 20 s of picture, 27 s of music.
    SourceMedia media = Film();
    media.durationSeconds = Rational(27);
    media.video.durationSeconds = Rational(20);
    media.video.frames = 600;
    // Only the first track is kept, so the budget sees a single audio stream.
    media.audio.resize(1);
    media.audio[0].durationSeconds = Rational(27);
    FitRequest request = Request();
    request.audio = {AudioTrackChoice{AudioChoice::Encode, 128000}};
    const auto plan = std::get<FitPlan>(PlanFit(request, media));
    EXPECT_EQ(plan.durationSeconds, Rational(27)); // the output keeps the sound whole
    EXPECT_EQ(plan.videoSeconds, Rational(20));
    EXPECT_EQ(plan.framesPerSecond, Rational(30)); // 600 frames over 20 s, not over 27
    EXPECT_EQ(plan.streams.durationSeconds, Rational(20));
    // The sound's 27 s of bytes, counted over the picture's 20 s.
    EXPECT_EQ(plan.streams.audioBitsPerSecond, std::vector<budget::Int128>{172800});
    EXPECT_EQ(plan.audio[0].durationSeconds, Rational(27));
    // What the limit leaves the picture fills it: video and audio bytes come
    // to the budget.
    const budget::FileParts parts =
        budget::PartsAt(plan.streams, Rational(plan.budget.videoKbps * 1000));
    // Within 1% of the budget: the picture's rate uses up what the audio leaves.
    EXPECT_GT(parts.Total(), plan.budget.budgetBytes * Rational(99, 100));
    EXPECT_TRUE(std::any_of(plan.notes.begin(), plan.notes.end(), [](const std::string& note) {
        // 27 s of sound less 20 s of picture gives the 7 s named in the note.
        return note.find("the sound goes on 7.000 s") != std::string::npos;
    }));
}

// Each container keeps the subtitles it has a place for, converting text
// to its own format; the rest are left out with a word.
struct SubtitleRow {
    std::string name;
    Container container;
    std::string codec;
    std::string encoder; // empty: left out
};
class SubtitleTest : public testing::TestWithParam<SubtitleRow> {};
TEST_P(SubtitleTest, KeptWhereTheContainerHoldsThem) {
    SourceMedia media = Film();
    media.others = {{.index = 3, .kind = "subtitle", .codec = GetParam().codec}};
    FitRequest request = Request(GetParam().container);
    request.audio = {kDrop};
    const auto plan = std::get<FitPlan>(PlanFit(request, media));
    if (GetParam().encoder.empty()) {
        // A subtitle that is left out must be named in the dropped list with the container's
        // "cannot hold".
        EXPECT_TRUE(plan.subtitles.empty());
        ASSERT_FALSE(plan.dropped.empty());
        EXPECT_NE(plan.dropped.back().find("cannot hold"), std::string::npos);
        return;
    }
    ASSERT_EQ(plan.subtitles.size(), 1U);
    EXPECT_EQ(plan.subtitles[0].encoder, GetParam().encoder);
}
// The rows cover keeping as is ("copy"), converting text into the container's format (srt,
// mov_text, webvtt) and leaving out. Picture subtitles are never converted to text: they are kept
// or left out.
INSTANTIATE_TEST_SUITE_P(Fit, SubtitleTest,
                         testing::ValuesIn(std::vector<SubtitleRow>{
                             {"SubripIntoMkv", Container::Mkv, "subrip", "copy"},
                             {"DvdPicturesIntoMkv", Container::Mkv, "dvd_subtitle", "copy"},
                             {"MovTextIntoMkv", Container::Mkv, "mov_text", "srt"},
                             {"SubripIntoMp4", Container::Mp4, "subrip", "mov_text"},
                             {"AssIntoMp4", Container::Mp4, "ass", "mov_text"},
                             {"DvdPicturesNotIntoMp4", Container::Mp4, "dvd_subtitle", ""},
                             {"SubripIntoWebm", Container::Webm, "subrip", "webvtt"},
                             {"PgsNotIntoWebm", Container::Webm, "hdmv_pgs_subtitle", ""},
                             {"DvbIntoTs", Container::MpegTs, "dvb_subtitle", "copy"},
                             {"SubripNotIntoTs", Container::MpegTs, "subrip", ""},
                             {"NothingIntoAvi", Container::Avi, "subrip", ""},
                         }),
                         [](const testing::TestParamInfo<SubtitleRow>& row) {
                             return row.param.name;
                         });

TEST(PlanFit, ACutStartingAtOrPastTheEndIsRefusedInWords) {
    FitRequest request = Request();
    // A start equal to the 90 s length is refused: the start must be before the end.
    request.cutStartSeconds = Rational(90);
    auto plan = PlanFit(request, Film());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(plan));
    EXPECT_NE(std::get<PlanRefusal>(plan).message.find("is not before the end of film.mkv"),
              std::string::npos);
    request.cutStartSeconds = Rational(80);
    // 80 + 11 = 91 s, one second past the film's end.
    request.cutSeconds = Rational(11);
    plan = PlanFit(request, Film());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(plan));
    EXPECT_NE(std::get<PlanRefusal>(plan).message.find("the cut ends at 91.000 s, past the end"),
              std::string::npos);
}

TEST(PlanFit, DefaultRatesFollowEachTracksLayout) {
    SourceMedia media = Film();
    // The mono track gets half the container's stereo rate. The 5.1 track is planned in two
    // channels at the full stereo rate.
    media.audio[0].channels = 1;
    media.audio[1].channels = 6;
    media.audio[1].channelLayout = "5.1(side)";
    for (const Container container : {Container::Mp4, Container::Webm}) {
        const auto plan = std::get<FitPlan>(PlanFit(Request(container), media));
        ASSERT_EQ(plan.audio.size(), 2U);
        const budget::Int128 stereo = budget::FactsOf(container).audioBitsPerSecond;
        EXPECT_EQ(plan.audio[0].channels, 1);
        EXPECT_EQ(plan.audio[0].bitsPerSecond, stereo / 2);
        EXPECT_EQ(plan.audio[1].channels, 2);
        EXPECT_EQ(plan.audio[1].bitsPerSecond, stereo);
    }
}

// A 20 s 1280x720 clip at 30 frames/s with a 48 kHz mono AAC track.
SourceMedia PhoneClip() {
    SourceMedia media;
    media.path = "clip.mp4";
    // 8 MB, over TinyRequest's limits, so the plan is not refused as already fitting.
    media.fileBytes = 8'000'000;
    media.durationSeconds = Rational(20);
    media.video.codec = "h264";
    media.video.width = 1280;
    media.video.height = 720;
    media.video.averageFrameRate = Rational(30);
    media.video.frames = 600;
    media.video.durationSeconds = Rational(20);
    AudioStreamFacts track;
    track.index = 1;
    track.codec = "aac";
    track.channels = 1;
    track.sampleRate = 48000;
    track.durationSeconds = Rational(20);
    track.bitsPerSecond = Rational(160000);
    media.audio.push_back(track);
    return media;
}

// 50,000 B with the audio at 12k and 144 lines: aac writes 15.6k whatever is
// asked, which leaves less than libx264's least picture.
FitRequest TinyRequest() {
    FitRequest request = Request();
    request.limitBytes = 50'000;
    request.audio = {{AudioChoice::Encode, 12000}};
    request.scaleHeight = 144;
    return request;
}

TEST(PlanFit, ALimitBelowTheLeastPictureIsRefusedInWordsWithWhatWouldFit) {
    const auto planned = PlanFit(TinyRequest(), PhoneClip());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(planned));
    const PlanRefusal& refusal = std::get<PlanRefusal>(planned);
    EXPECT_EQ(refusal.stop, PlanStop::NothingFits);
    for (const char* words :
         {"the limit of 50,000 B is too small", "libx264 makes at 256x144 at 30 frames/s",
          "the audio (15.6 kbit/s)", "needs a limit of at least ", "; with no audio "}) {
        EXPECT_NE(refusal.message.find(words), std::string::npos) << refusal.message;
    }
    // The least limits it names are where the plan starts to fit.
    const auto number = [&](const std::string& before) {
        // Reads the figure after `before` up to the next space, with the thousands commas dropped.
        const std::size_t at = refusal.message.find(before) + before.size();
        std::string digits;
        for (std::size_t i = at; i < refusal.message.size() && refusal.message[i] != ' '; ++i) {
            if (refusal.message[i] != ',') {
                digits += refusal.message[i];
            }
        }
        return std::stoll(digits);
    };
    FitRequest request = TinyRequest();
    // The named limit is the least one: at it a plan is made, and one byte less is refused.
    request.limitBytes = number("needs a limit of at least ");
    EXPECT_TRUE(std::holds_alternative<FitPlan>(PlanFit(request, PhoneClip())));
    --request.limitBytes;
    EXPECT_FALSE(std::holds_alternative<FitPlan>(PlanFit(request, PhoneClip())));
    // The no-audio figure is checked the same way, with the audio dropped.
    request.limitBytes = number("; with no audio ");
    request.audio = {kDrop};
    EXPECT_TRUE(std::holds_alternative<FitPlan>(PlanFit(request, PhoneClip())));
    // Not even the ladder's end fits: nothing for shrinking to offer, and
    // with it the same refusal.
    EXPECT_TRUE(refusal.shrinkWould.empty());
    request = TinyRequest();
    request.shrink = true;
    const auto shrunk = PlanFit(request, PhoneClip());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(shrunk));
    // With shrink asked for, the refusal names the ladder's last step, 10 frames/s.
    EXPECT_NE(std::get<PlanRefusal>(shrunk).message.find("at 10 frames/s"), std::string::npos)
        << std::get<PlanRefusal>(shrunk).message;
}

TEST(PlanFit, ShrinkGivesUpTheLadderUntilItFits) {
    FitRequest request = TinyRequest();
    // At 60,000 B the refusal offers only the ladder's last step, and taking it gives a plan.
    request.limitBytes = 60'000;
    const auto refused = PlanFit(request, PhoneClip());
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(refused));
    EXPECT_EQ(std::get<PlanRefusal>(refused).shrinkWould, std::vector<std::string>{"10 frames/s"});
    request.shrink = true;
    const auto planned = PlanFit(request, PhoneClip());
    ASSERT_TRUE(std::holds_alternative<FitPlan>(planned)) << std::get<PlanRefusal>(planned).message;
    const FitPlan& plan = std::get<FitPlan>(planned);
    EXPECT_EQ(plan.shrunk, std::vector<std::string>{"10 frames/s"});
    EXPECT_EQ(plan.framesPerSecond, Rational(10));
    // The lowered rate is held constant in the output.
    EXPECT_TRUE(plan.constantFrameRate);

    // From the usual choices the audio goes first, then the height.
    request = Request();
    request.limitBytes = 95'000;
    request.shrink = true;
    SourceMedia stereo = PhoneClip();
    stereo.audio[0].channels = 2;
    const auto fromUsual = PlanFit(request, stereo);
    ASSERT_TRUE(std::holds_alternative<FitPlan>(fromUsual))
        << std::get<PlanRefusal>(fromUsual).message;
    const FitPlan& small = std::get<FitPlan>(fromUsual);
    EXPECT_EQ(small.shrunk,
              (std::vector<std::string>{"audio 1 in mono at 15.0 kbit/s", "480 pixels high"}));
    EXPECT_EQ(small.audio.at(0).channels, 1);
    // The audio pass takes the shrunk track's rate and channel count, given per output track.
    EXPECT_TRUE(Contains(AudioPassCommand(request, small, {}), {"-b:a:0", "15000", "-ac:a:0", "1"}))
        << Joined(AudioPassCommand(request, small, {}));

    // A limit that not even the ladder's end fits is refused as it was.
    request.limitBytes = 5'000;
    const auto none = PlanFit(request, stereo);
    ASSERT_TRUE(std::holds_alternative<PlanRefusal>(none));
    EXPECT_EQ(std::get<PlanRefusal>(none).stop, PlanStop::NothingFits);
}

TEST(PictureBudgetOf, WarnsOfAHundredKilobytesFor720p) {
    SourceMedia clip = PhoneClip();
    // With the audio removed, the picture's budget is the whole 100,000 B less the margin.
    clip.audio.clear();
    FitRequest request = Request();
    request.limitBytes = 100'000;
    const auto planned = PlanFit(request, clip);
    ASSERT_TRUE(std::holds_alternative<FitPlan>(planned)) << std::get<PlanRefusal>(planned).message;
    const std::optional<PictureWarning> warning =
        WarnOfPicture(PictureBudgetOf(std::get<FitPlan>(planned)));
    ASSERT_TRUE(warning);
    // For 720p at this size, the first remedy the warning offers is a lower height.
    EXPECT_EQ(warning->helps.front().remedy, PictureRemedy::LowerHeight);
    // And not of the same clip for 5 MB.
    request.limitBytes = 5'000'000;
    EXPECT_FALSE(WarnOfPicture(PictureBudgetOf(std::get<FitPlan>(PlanFit(request, clip)))));
}

} // namespace
} // namespace quillmere::fit
