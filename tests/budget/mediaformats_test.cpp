#include "mediaformats.h"

#include <gtest/gtest.h>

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

TEST(MediaFormats, CodecsGoOnlyWhereTheyAreHeld) {
    EXPECT_FALSE(HoldsVideo(Container::Webm, VideoCodec::H264));
    EXPECT_TRUE(HoldsVideo(Container::Webm, VideoCodec::Vp9));
    EXPECT_FALSE(HoldsVideo(Container::Mp4, VideoCodec::Vp9));
    EXPECT_FALSE(HoldsAudio(Container::Webm, "aac"));
    EXPECT_FALSE(HoldsAudio(Container::Avi, "aac"));
    EXPECT_TRUE(HoldsAudio(Container::Mkv, "flac"));
    EXPECT_TRUE(HoldsAudio(Container::None, "anything")); // a bare budget of the streams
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
                EXPECT_FALSE(codec.passOptions(pass, preset, 1000000).empty()) << codec.encoder;
            }
        }
    }
    // VP9's first pass runs fast whatever the preset: its statistics need no slow tools.
    const std::vector<std::string> first =
        FactsOf(VideoCodec::Vp9).passOptions(1, "veryslow", 1000000);
    const std::vector<std::string> second =
        FactsOf(VideoCodec::Vp9).passOptions(2, "veryslow", 1000000);
    EXPECT_NE(first, second);
    EXPECT_TRUE(IsPresetWord("medium"));
    EXPECT_FALSE(IsPresetWord("Medium"));
}

} // namespace
} // namespace quillmere::budget
