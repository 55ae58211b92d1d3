// Files shaped like the ones people bring (tests/world/make-world-corpus),
// read from their real ffprobe output and packet listings (fixtures/capture)
// and planned: what each one's trait does to the facts, the plan and its
// command lines, without an encoder.

#include "fitplan.h"
#include "picturesample.h"
#include "probereading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quillmere::fit {
namespace {

using budget::Container;
using budget::Rational;

// The path is the fixtures folder the build defines, a slash, then the name. The whole file is
// copied through its stream buffer into one string.
std::string FixtureText(const std::string& name) {
    std::ifstream file(std::string(QUILLMERE_FIT_FIXTURES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The facts of a fixture, as ProbeSource reads them.
SourceMedia Read(const std::string& name) {
    // Reading takes two steps: the stated facts come from the fixture's ffprobe JSON, then the
    // packet listing completes them. A failure at either step is a non-fatal test failure and
    // returns an empty SourceMedia, so the test goes on and its own expectations show what
    // differs.
    std::variant<StatedSource, ProbeError> stated =
        ReadStatedSource(name, FixtureText(name + ".json"));
    if (const ProbeError* error = std::get_if<ProbeError>(&stated)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    // The whole listing is fed in one piece, and the tally is finished before CompleteWithPackets
    // reads it.
    PacketTally tally;
    tally.Feed(FixtureText(name + ".packets"));
    tally.Finish();
    ProbeResult result = CompleteWithPackets(std::get<StatedSource>(std::move(stated)), tally);
    if (!result.HasValue()) {
        ADD_FAILURE() << result.Error().message;
        return {};
    }
    return *result;
}

// Sets only what every test here shares: fixed source and output paths, the container, the limit
// and 1 % of margin. Each test sets any cut, scale or interlace option on its own copy.
FitRequest Request(Container container, std::int64_t limitBytes) {
    FitRequest request;
    request.source = "/clips/source";
    request.output = "/clips/small";
    request.container = container;
    request.limitBytes = limitBytes;
    request.marginPercent = Rational(1);
    return request;
}

// PlanFit yields either a plan or a refusal. A refusal fails the test with its message and returns
// a default plan, so the expectations that follow still run and report.
FitPlan Plan(const FitRequest& request, const SourceMedia& source) {
    auto plan = PlanFit(request, source);
    if (const PlanRefusal* refusal = std::get_if<PlanRefusal>(&plan)) {
        ADD_FAILURE() << refusal->message;
        return {};
    }
    return std::get<FitPlan>(std::move(plan));
}

// The three working paths that every pass command in these tests is built with.
const JobPaths kPaths{"/clips/.fit/pass", "/clips/.fit/audio", "/clips/.fit/try"};

// True when `run` appears inside `command` as consecutive arguments in the same order. This checks
// a flag together with the value right after it, e.g. {"-ss", "1.000000"} matches only when that
// value directly follows -ss.
bool Contains(const std::vector<std::string>& command, const std::vector<std::string>& run) {
    return std::search(command.begin(), command.end(), run.begin(), run.end()) != command.end();
}

// Joins the plan's filters with commas into one filter chain, so a test compares the whole chain
// as a single string.
std::string VideoFilters(const FitPlan& plan) {
    std::string text;
    for (const std::string& filter : plan.videoFilters) {
        text += (text.empty() ? "" : ",") + filter;
    }
    return text;
}

// True when any note contains `part` anywhere, so a test checks for a phrase without depending on
// the note's full wording.
bool Notes(const FitPlan& plan, const std::string& part) {
    return std::any_of(plan.notes.begin(), plan.notes.end(), [&](const std::string& note) {
        return note.find(part) != std::string::npos;
    });
}

TEST(WorldPlan, ARotatedPhoneVideoIsSizedAsShown) {
    const SourceMedia phone = Read("phone-rotated.mp4");
    EXPECT_TRUE(phone.video.Turned()) << phone.video.rotationDegrees;
    // The height asked for applies to the picture as shown, not as stored.
    FitRequest request = Request(Container::Mp4, 600'000);
    request.scaleHeight = 320;
    const FitPlan plan = Plan(request, phone);
    // Stored 640x360, shown 360x640: at 320 high it is 180 wide, not 568.
    EXPECT_EQ(plan.picture.width, 180);
    EXPECT_EQ(plan.picture.height, 320);
    // The scale goes straight to the shown size, and the chain holds no rotating filter.
    EXPECT_EQ(VideoFilters(plan), "scale=180:320,setsar=1,format=yuv420p");
    EXPECT_TRUE(Notes(plan, "encoded upright, 360x640"));
    // Variable rate: 210 frames over the picture's 8 s.
    EXPECT_EQ(plan.framesPerSecond, Rational(210, 8));
}

TEST(WorldPlan, AnEditListsPreRollIsNeitherShownNorCounted) {
    const SourceMedia clip = Read("edit-list.mov");
    // 192 packets from -1.4 s; the edit list shows 150 from 0.
    EXPECT_EQ(clip.video.hiddenFrames, 42);
    EXPECT_EQ(clip.video.frames, 150);
    EXPECT_EQ(clip.video.startSeconds, Rational(0));
    EXPECT_EQ(clip.video.durationSeconds, Rational(5));
    // The plan's rate comes from the 150 shown frames over 5 s, which is 30 frames/s; the 192
    // packets play no part.
    const FitPlan plan = Plan(Request(Container::Mp4, 300'000), clip);
    EXPECT_EQ(plan.framesPerSecond, Rational(30));
    EXPECT_EQ(plan.videoSeconds, Rational(5));
    EXPECT_EQ(plan.videoFrames, Rational(150)); // what a whole try must hold
}

TEST(WorldPlan, ALateTransportStreamKeepsItsSoundsPlace) {
    const SourceMedia ts = Read("broadcast.ts");
    // 36014/10 is 3601.4 s: the stream's timestamps do not begin at zero.
    EXPECT_EQ(ts.startSeconds, Rational(36014, 10));
    const FitPlan plan = Plan(Request(Container::Mkv, 600'000), ts);
    EXPECT_EQ(plan.framesPerSecond, Rational(50)); // 300 frames over the picture's 6 s
    EXPECT_EQ(plan.videoSeconds, Rational(6));
    ASSERT_EQ(plan.audio.size(), 1U);
    EXPECT_EQ(plan.audio[0].startSeconds, Rational(289978, 1'000'000)); // after the picture's
    EXPECT_EQ(plan.audio[0].durationSeconds, Rational(5664, 1000));
    // The encoded audio keeps the source's timestamps; the output is moved
    // back by the source's start.
    const auto audio = AudioPassCommand(Request(Container::Mkv, 600'000), plan, kPaths);
    EXPECT_TRUE(Contains(audio, {"-copyts", "-i"})) << CommandText(audio);
    const auto second = SecondPassCommand(Request(Container::Mkv, 600'000), plan, kPaths, 500);
    // -3601.400000 is the source's start of 36014/10 s, negated and written with six decimals.
    EXPECT_TRUE(Contains(second, {"-output_ts_offset", "-3601.400000"})) << CommandText(second);
}

TEST(WorldPlan, ACutOfATransportStreamIsFoundByDecoding) {
    FitRequest request = Request(Container::Mp4, 600'000);
    // The cut starts 1.5 s into the source and lasts 2.5 s.
    request.cutStartSeconds = Rational(3, 2);
    request.cutSeconds = Rational(5, 2);
    const FitPlan plan = Plan(request, Read("broadcast.ts"));
    EXPECT_TRUE(plan.seeksByDecoding);
    // The origin is the source's start plus the cut's start: 3601.4 + 1.5 = 3602.9 s.
    EXPECT_EQ(plan.originSeconds, Rational(36029, 10));
    const auto second = SecondPassCommand(request, plan, kPaths, 500);
    const std::string text = CommandText(second);
    // Cut on the output's side, in the source's own timestamps; the audio
    // counted from the cut's start, as the audio pass cut it.
    EXPECT_TRUE(Contains(second, {"-ss", "3602.900000", "-t", "2.500000"})) << text;
    EXPECT_TRUE(Contains(second, {"-itsoffset", "2602.900000"})) << text;
    // Unlike the uncut stream above, no output offset is added here.
    EXPECT_FALSE(Contains(second, {"-output_ts_offset"})) << text;
}

TEST(WorldPlan, ACutOfAnIndexedFileSeeksItsInput) {
    FitRequest request = Request(Container::Mp4, 300'000);
    request.cutStartSeconds = Rational(1);
    request.cutSeconds = Rational(3);
    const FitPlan plan = Plan(request, Read("edit-list.mov"));
    EXPECT_FALSE(plan.seeksByDecoding);
    // All three commands seek the same way, with -ss and -t placed before -i on the input side.
    for (const auto& command :
         {AudioPassCommand(request, plan, kPaths), FirstPassCommand(request, plan, kPaths),
          SecondPassCommand(request, plan, kPaths, 500)}) {
        EXPECT_TRUE(
            Contains(command, {"-ss", "1.000000", "-t", "3.000000", "-i", "file:/clips/source"}))
            << CommandText(command);
    }
    EXPECT_EQ(plan.videoSeconds, Rational(3));
    EXPECT_FALSE(plan.videoFrames); // a cut's frames only its timestamps tell
}

TEST(WorldPlan, AnInterlacedAnamorphicDvdIsDeinterlacedInItsFieldOrder) {
    const SourceMedia dvd = Read("dvd.vob");
    EXPECT_TRUE(dvd.video.Interlaced());
    // The stored pixels are not square: the sample aspect is 64:45.
    EXPECT_EQ(dvd.video.sampleAspect, Rational(64, 45));
    EXPECT_EQ(dvd.video.frames, 150);
    const FitPlan plan = Plan(Request(Container::Mkv, 2'000'000), dvd);
    EXPECT_EQ(plan.framesPerSecond, Rational(25));
    // bwdif deinterlaces top field first, one frame out for each frame in, and no scale is added.
    EXPECT_EQ(VideoFilters(plan), "bwdif=mode=send_frame:parity=tff:deint=all,format=yuv420p");
    // With keepInterlaced set, the filters only convert the pixel format, and the encoder is given
    // the interlaced flags and the tt field order.
    FitRequest keep = Request(Container::Mkv, 2'000'000);
    keep.keepInterlaced = true;
    const FitPlan kept = Plan(keep, dvd);
    EXPECT_EQ(VideoFilters(kept), "format=yuv420p");
    EXPECT_TRUE(Contains(SecondPassCommand(keep, kept, kPaths, 500),
                         {"-flags", "+ildct+ilme", "-field_order", "tt"}))
        << CommandText(SecondPassCommand(keep, kept, kPaths, 500));
    // Without keepInterlaced, the interlace flags stay out of the second pass.
    EXPECT_FALSE(Contains(SecondPassCommand(Request(Container::Mkv, 2'000'000), plan, kPaths, 500),
                          {"-flags", "+ildct+ilme"}));
}

TEST(WorldPlan, HdrIsToneMappedAndSurroundDownmixed) {
    const SourceMedia hdr = Read("hdr.mkv");
    EXPECT_TRUE(hdr.video.HighDynamicRange());
    // The same plan is expected for both containers.
    for (const Container container : {Container::Mp4, Container::Webm}) {
        const FitPlan plan = Plan(Request(container, 250'000), hdr);
        EXPECT_NE(VideoFilters(plan).find("zscale=tin=arib-std-b67:pin=bt2020:min=bt2020nc"),
                  std::string::npos)
            << VideoFilters(plan);
        EXPECT_NE(VideoFilters(plan).find("tonemap=tonemap=hable"), std::string::npos);
        // A size change scales 8-bit 4:2:0, never the tone map's float RGB,
        // whose levels swscale lifts.
        FitRequest scaled = Request(container, 250'000);
        scaled.scaleHeight = 240;
        const std::string filters = VideoFilters(Plan(scaled, hdr));
        EXPECT_NE(filters.find("r=tv,format=yuv420p,scale=426:240"), std::string::npos) << filters;
        const auto second = SecondPassCommand(Request(container, 250'000), plan, kPaths, 300);
        EXPECT_TRUE(Contains(second, {"-color_primaries", "bt709", "-color_trc", "bt709"}))
            << CommandText(second);
        ASSERT_EQ(plan.audio.size(), 1U);
        EXPECT_EQ(plan.audio[0].channels, 2);
        // The downmixed track is encoded at the container's own audio rate from FactsOf.
        EXPECT_EQ(plan.audio[0].bitsPerSecond, budget::FactsOf(container).audioBitsPerSecond);
        const auto audio = AudioPassCommand(Request(container, 250'000), plan, kPaths);
        // -ac:a:0 2 sets two channels on the first audio output stream.
        EXPECT_TRUE(Contains(audio, {"-ac:a:0", "2"})) << CommandText(audio);
        EXPECT_TRUE(Notes(plan, "downmixed to stereo"));
    }
}

// --scale auto's samples are tone-mapped as the file will be: the source side
// of their comparison must be too, or every figure is the tone map's.
TEST(WorldPlan, AnHdrSampleIsComparedWithTheSourceToneMapped) {
    FitRequest request = Request(Container::Mp4, 250'000);
    // scaleAuto makes the plan offer candidate heights, which are measured on samples.
    request.scaleAuto = true;
    const FitPlan plan = Plan(request, Read("hdr.mkv"));
    // At least two candidates are needed so that index 1 exists.
    ASSERT_GE(plan.heightCandidates.size(), 2U);
    const std::string measure =
        CommandText(SampleSsimCommand(request, plan, plan.heightCandidates[1], "/w/sample"));
    // The source side of the command is found by its setpts=N/ step. The tone map must come after
    // that step and before the [s] label.
    const std::size_t source = measure.find("setpts=N/");
    const std::size_t toneMap = measure.find("tonemap=tonemap=hable", source);
    ASSERT_NE(toneMap, std::string::npos) << measure;
    EXPECT_LT(toneMap, measure.find("[s]")) << measure;
}

} // namespace
} // namespace quillmere::fit
