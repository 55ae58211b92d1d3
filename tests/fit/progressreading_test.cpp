#include "progressreading.h"

#include <gtest/gtest.h>

namespace quillmere::fit {
namespace {

constexpr std::string_view kTwoBlocks = "frame=12\nout_time_us=400000\nout_time_ms=400000\n"
                                        "total_size=48\nspeed=N/A\nprogress=continue\n"
                                        "frame=60\nout_time_us=2000000\ntotal_size=9000\n"
                                        "speed=1.93x\nprogress=end\n";

TEST(ProgressReader, ReadsBlocksHoweverTheyAreCut) {
    // Whole, and cut at every byte: the same last report.
    for (const std::size_t cut : {kTwoBlocks.size(), std::size_t{1}, std::size_t{7}}) {
        ProgressReader reader;
        int completed = 0;
        for (std::size_t at = 0; at < kTwoBlocks.size(); at += cut) {
            completed += reader.Feed(kTwoBlocks.substr(at, cut)) ? 1 : 0;
        }
        const ProgressReport& report = reader.Latest();
        EXPECT_EQ(report.outTimeMicroseconds, 2000000) << cut;
        EXPECT_EQ(report.totalBytes, 9000);
        ASSERT_TRUE(report.speed);
        EXPECT_DOUBLE_EQ(*report.speed, 1.93);
        EXPECT_TRUE(report.ended);
        EXPECT_EQ(completed, cut == kTwoBlocks.size() ? 1 : 2);
    }
}

TEST(ProgressReader, HalfABlockIsNotReported) {
    ProgressReader reader;
    EXPECT_FALSE(reader.Feed("out_time_us=5000000\nspeed=2x\n"));
    EXPECT_EQ(reader.Latest().outTimeMicroseconds, 0);
    EXPECT_TRUE(reader.Feed("progress=continue\n"));
    EXPECT_EQ(reader.Latest().outTimeMicroseconds, 5000000);
    EXPECT_FALSE(reader.Latest().ended);
}

TEST(ProgressReader, PassesOverWhatIsNotProgress) {
    ProgressReader reader;
    const std::string longLine(100000, 'x');
    reader.Feed("garbage without equals\nout_time_us=-5\nspeed=   0x\nspeed=fastx\n" + longLine +
                "\nout_time_us=N/A\r\nprogress=continue\r\n");
    EXPECT_EQ(reader.Latest().outTimeMicroseconds, 0);
    EXPECT_FALSE(reader.Latest().speed); // the last speed line was not a number
    reader.Feed("speed=   0x\nout_time_us=1\nprogress=end\n");
    EXPECT_EQ(reader.Latest().speed, 0.0);
    EXPECT_TRUE(reader.Latest().ended);
}

} // namespace
} // namespace quillmere::fit
