#include "mediaformats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quillmere::budget {
namespace {

TEST(MediaFormats, EveryContainerHoldsWhatItIsGivenByDefault) {
    std::set<std::string_view> extensions;
    for (const ContainerFacts& facts : Containers()) {
        SCOPED_TRACE(std::string(facts.label));
        EXPECT_TRUE(HoldsVideo(facts.container, DefaultVideoCodec(facts.container)));
        EXPECT_TRUE(HoldsAudio(facts.container, facts.audioCodec));
        EXPECT_GT(facts.audioBitsPerSecond, 0);
        EXPECT_EQ(ContainerOfName("x" + std::string(facts.extensions.front())), facts.container);
        for (const std::string_view extension : facts.extensions) {
            EXPECT_TRUE(extensions.insert(extension).second) << extension << " named twice";
        }
    }
}

TEST(MediaFormats, AudioGoesOnlyWhereItIsHeld) {
    EXPECT_FALSE(HoldsAudio(Container::Webm, "aac"));
    EXPECT_FALSE(HoldsAudio(Container::Avi, "aac"));
    EXPECT_TRUE(HoldsAudio(Container::Mkv, "flac"));
    EXPECT_TRUE(HoldsAudio(Container::None, "anything")); // a bare budget of the streams
}

struct HeldVideoRow {
    const char* name;
    Container container;
    VideoCodec codec;
    bool held;
    std::string_view tag; // -tag:v, empty for ffmpeg's own
};

class HeldVideo : public testing::TestWithParam<HeldVideoRow> {};

TEST_P(HeldVideo, IsHeldTaggedOrRefusedInWords) {
    const HeldVideoRow& row = GetParam();
    EXPECT_EQ(HoldsVideo(row.container, row.codec), row.held);
    const std::string refusal = VideoRefusal(row.container, row.codec);
    if (row.held) {
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(VideoTag(row.container, row.codec), row.tag);
    } else {
        // It names the container, what it holds and the codec refused.
        EXPECT_NE(refusal.find(FactsOf(row.container).label), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(FactsOf(DefaultVideoCodec(row.container)).label), std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find("not " + std::string(FactsOf(row.codec).label)), std::string::npos)
            << refusal;
    }
}

const HeldVideoRow kHeldVideo[] = {
    {"Mp4TagsHevcForApplePlayers", Container::Mp4, VideoCodec::Hevc, true, "hvc1"},
    {"Mp4KeepsAv1AsMuxed", Container::Mp4, VideoCodec::Av1, true, ""},
    {"Mp4HoldsVp9", Container::Mp4, VideoCodec::Vp9, true, ""},
    {"MatroskaHevcUntagged", Container::Mkv, VideoCodec::Hevc, true, ""},
    {"MatroskaHoldsAv1", Container::Mkv, VideoCodec::Av1, true, ""},
    {"WebmHoldsAv1", Container::Webm, VideoCodec::Av1, true, ""},
    {"WebmRefusesHevc", Container::Webm, VideoCodec::Hevc, false, ""},
    {"WebmRefusesH264", Container::Webm, VideoCodec::H264, false, ""},
    {"AviRefusesAv1", Container::Avi, VideoCodec::Av1, false, ""},
    {"AviRefusesHevc", Container::Avi, VideoCodec::Hevc, false, ""},
    {"TransportStreamHoldsHevc", Container::MpegTs, VideoCodec::Hevc, true, ""},
    {"TransportStreamRefusesAv1", Container::MpegTs, VideoCodec::Av1, false, ""},
    {"TransportStreamRefusesVp9", Container::MpegTs, VideoCodec::Vp9, false, ""},
    {"BareBudgetHoldsAny", Container::None, VideoCodec::Av1, true, ""},
};

INSTANTIATE_TEST_SUITE_P(MediaFormats, HeldVideo, testing::ValuesIn(kHeldVideo),
                         [](const testing::TestParamInfo<HeldVideoRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(MediaFormats, H264StaysTheDefaultWhereItIsHeld) {
    for (const ContainerFacts& facts : Containers()) {
        SCOPED_TRACE(std::string(facts.label));
        EXPECT_EQ(DefaultVideoCodec(facts.container) == VideoCodec::H264,
                  HoldsVideo(facts.container, VideoCodec::H264));
    }
    EXPECT_EQ(DefaultVideoCodec(Container::Webm), VideoCodec::Vp9);
}

TEST(MediaFormats, CodecsAreNamedOnceByTheirWord) {
    std::set<std::string_view> names;
    for (const VideoCodecFacts& codec : VideoCodecs()) {
        EXPECT_TRUE(names.insert(codec.name).second) << codec.name << " named twice";
        EXPECT_EQ(VideoCodecNamed(codec.name), codec.codec);
        EXPECT_EQ(FactsOf(codec.codec).encoder, codec.encoder);
    }
    EXPECT_FALSE(VideoCodecNamed("HEVC"));
    EXPECT_FALSE(VideoCodecNamed("libx265"));
    EXPECT_FALSE(VideoCodecNamed(""));
}

TEST(MediaFormats, ReadsAndWritesTheExtension) {
    EXPECT_EQ(ContainerOfName("a/b.MP4"), Container::Mp4);
    EXPECT_EQ(ContainerOfName("clip.m2ts"), Container::MpegTs);
    EXPECT_FALSE(ContainerOfName("clip"));
    EXPECT_FALSE(ContainerOfName("clip.mov"));
    EXPECT_EQ(WithExtension("dir/clip", Container::Mp4), "dir/clip.mp4");
    EXPECT_EQ(WithExtension("dir/clip.mkv", Container::Webm), "dir/clip.webm");
    EXPECT_EQ(WithExtension("v1.2 final", Container::Mkv), "v1.2 final.mkv");
}

TEST(MediaFormats, EachEncoderTakesEveryPresetWord) {
    for (const VideoCodecFacts& codec : VideoCodecs()) {
        for (const std::string_view preset : kEncoderPresets) {
            for (const int pass : {1, 2}) {
                EXPECT_FALSE(codec.passOptions(pass, preset, 1000000, "/w/pass").empty())
                    << codec.encoder;
            }
            // A single pass (a sample) reads no statistics: none were written.
            for (const std::string& option : codec.passOptions(0, preset, 1000000, "/w/pass")) {
                EXPECT_EQ(option.find("pass"), std::string::npos) << codec.encoder << " " << option;
            }
        }
    }
    // Only the second pass holds a VBV: it plans by the first.
    for (const int pass : {0, 1}) {
        for (const std::string& option :
             FactsOf(VideoCodec::H264).passOptions(pass, "medium", 1000000, "/w/pass")) {
            EXPECT_NE(option, "-maxrate") << pass;
        }
    }
    // VP9's first pass runs fast whatever the preset: its statistics need no slow tools.
    const std::vector<std::string> first =
        FactsOf(VideoCodec::Vp9).passOptions(1, "veryslow", 1000000, "/w/pass");
    const std::vector<std::string> second =
        FactsOf(VideoCodec::Vp9).passOptions(2, "veryslow", 1000000, "/w/pass");
    EXPECT_NE(first, second);
    EXPECT_TRUE(IsPresetWord("medium"));
    EXPECT_FALSE(IsPresetWord("Medium"));
}

struct KeyframeRow {
    const char* name;
    VideoCodec codec;
    Rational framesPerSecond;
    Rational seconds;
    Int128 frames; // the -g, or 0 for none
};

// libaom's picture in groups of one length, at least two and none over 5 s,
// never closer than the container models count keyframes; the others choose.
const KeyframeRow kKeyframeRows[] = {
    {"Av1FilmEvery5s", VideoCodec::Av1, Rational(30000, 1001), Rational(90), 150},
    {"Av1In5sGroups", VideoCodec::Av1, Rational(25), Rational(20), 125},
    {"Av1UnevenLengthInEvenGroups", VideoCodec::Av1, Rational(25), Rational(510, 25), 102},
    {"Av1NoLoneKeyframeAtTheEnd", VideoCodec::Av1, Rational(25), Rational(251, 25), 84},
    {"Av1ShortClipInHalves", VideoCodec::Av1, Rational(25), Rational(4), 50},
    {"Av1OddClipInHalvesRoundsUp", VideoCodec::Av1, Rational(25), Rational(3), 38},
    {"Av1NeverBelowTheModelsSpacing", VideoCodec::Av1, Rational(25), Rational(1),
     kDefaultKeyframeSpacing},
    {"Av1LowRateKeepsTheModelsSpacing", VideoCodec::Av1, Rational(4), Rational(60),
     kDefaultKeyframeSpacing},
    {"Av1WithoutARateIsLeftToTheEncoder", VideoCodec::Av1, Rational(0), Rational(60), 0},
    {"Av1WithoutALengthIsLeftToTheEncoder", VideoCodec::Av1, Rational(25), Rational(0), 0},
    {"H264ChoosesItsOwn", VideoCodec::H264, Rational(25), Rational(60), 0},
    {"HevcChoosesItsOwn", VideoCodec::Hevc, Rational(25), Rational(60), 0},
    {"Vp9ChoosesItsOwn", VideoCodec::Vp9, Rational(25), Rational(60), 0},
};

class KeyframeInterval : public testing::TestWithParam<KeyframeRow> {};

TEST_P(KeyframeInterval, IsInWholeFrames) {
    const KeyframeRow& row = GetParam();
    EXPECT_EQ(KeyframeIntervalFrames(row.codec, row.framesPerSecond, row.seconds), row.frames);
}

INSTANTIATE_TEST_SUITE_P(MediaFormats, KeyframeInterval, testing::ValuesIn(kKeyframeRows),
                         [](const testing::TestParamInfo<KeyframeRow>& row) {
                             return std::string(row.param.name);
                         });

// libx265 takes its passes in -x265-params, whose ':' and '=' separate its
// parameters: a pass log in a folder holding them must stay one value.
TEST(MediaFormats, HevcPassesNameTheirStatisticsWhateverThePath) {
    const VideoCodecFacts& hevc = FactsOf(VideoCodec::Hevc);
    EXPECT_FALSE(hevc.ffmpegPasses);
    for (const int pass : {1, 2}) {
        const std::vector<std::string> options =
            hevc.passOptions(pass, "medium", 1000000, "/w/a:b=c d'e\\f/pass");
        const auto params = std::find(options.begin(), options.end(), "-x265-params");
        ASSERT_NE(params, options.end());
        ASSERT_NE(params + 1, options.end());
        EXPECT_EQ(params[1], "pass=" + std::to_string(pass) +
                                 ":stats=/w/a\\:b\\=c\\ d\\'e\\\\f/pass-0.log"
                                 ":log-level=error:info=0");
    }
    for (const VideoCodec codec : {VideoCodec::H264, VideoCodec::Av1, VideoCodec::Vp9}) {
        EXPECT_TRUE(FactsOf(codec).ffmpegPasses) << FactsOf(codec).encoder;
    }
}

} // namespace
} // namespace quillmere::budget
