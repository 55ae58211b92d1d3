// The likeness of a made file to its source: ffmpeg's summary read, the
// samples spread over the file, and the words for each band.

#include "fitplan.h"
#include "picturequality.h"

#include <gtest/gtest.h>

namespace quillmere::fit {
namespace {

TEST(ReadSsim, TakesTheSummarysAllFigure) {
    EXPECT_EQ(ReadSsim("frame=  600 fps=0.0 q=-0.0\n[Parsed_ssim_7 @ 0x55] SSIM Y:0.925487 "
                       "(11.277667) U:0.915510 (10.731932) V:0.926680 (11.347793) "
                       "All:0.924023 (11.193170)\n"),
              0.924023);
    EXPECT_EQ(ReadSsim("SSIM Y:0.5 All:1.000000 (inf)"), 1.0);
}

TEST(ReadSsim, NothingWithoutAWholeSummary) {
    EXPECT_FALSE(ReadSsim(""));
    EXPECT_FALSE(ReadSsim("SSIM Y:0.9 U:0.9\nAll:0.9 (10)\n")); // All: on another line
    EXPECT_FALSE(ReadSsim("SSIM Y:0.9 All:nan"));
    EXPECT_FALSE(ReadSsim("SSIM Y:0.9 All:1.5 (x)"));
}

TEST(QualityWords, OneBandEach) {
    EXPECT_EQ(QualityWords(0.99), "looks close to the source");
    EXPECT_EQ(QualityWords(0.97), "looks close to the source");
    EXPECT_EQ(QualityWords(0.9699), "looks a little softer than the source");
    EXPECT_EQ(QualityWords(0.93), "looks a little softer than the source");
    EXPECT_EQ(QualityWords(0.90), "looks visibly softer than the source");
    EXPECT_EQ(QualityWords(0.87), "looks blocky or smeared");
}

TEST(SsimCommand, SamplesAFifthOfEachTenthOfTheCut) {
    const std::vector<std::string> command =
        SsimCommand("ffmpeg", "/v/in.mkv", "/w/best", budget::Rational(30), budget::Rational(20));
    const std::string text = CommandText(command);
    EXPECT_NE(text.find("-ss 30.000000 -t 20.000000 -i file:/v/in.mkv -i file:/w/best"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("mod(t\\,2.000000)\\,0.400000"), std::string::npos) << text;
    EXPECT_NE(text.find("scale2ref"), std::string::npos) << text;
}

TEST(SsimCommand, TurnsOnlyTheSourcesColoursAsTheOutputsWere) {
    const std::string text =
        CommandText(SsimCommand("ffmpeg", "/v/hlg.mov", "/w/best", budget::Rational(0),
                                budget::Rational(10), {"zscale=t=linear", "tonemap=hable"}));
    // After the pick: only the compared frames are tone-mapped.
    EXPECT_NE(text.find(")'\\'',zscale=t=linear,tonemap=hable,format=yuv420p[s]"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("tonemap", text.find("[s]")), std::string::npos) << text;
    EXPECT_NE(text.find("[1:v:0]setpts"), std::string::npos) << text;
}

} // namespace
} // namespace quillmere::fit
