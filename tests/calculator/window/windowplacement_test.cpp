// Where the frame goes: the designed place when the whole frame shows
// there, the nearest place that shows it otherwise, and the logical
// coordinate that reaches a device position through Qt's rounding.

#include "windowplacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using quillmere::LogicalCoordinateWithin;
using quillmere::PlaceFrame;

struct PlacementCase {
    const char* name;
    QRect frame; // the frame at its designed place
    QRect area;
    QPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// The window at 96 dpi with openbox's frame: 593 x 250 plus 1, 20, 1, 1.
constexpr QRect kFrameAt96(216, 226, 595, 271);

const PlacementCase kPlacements[] = {
    {"FitsAsDesigned", kFrameAt96, QRect(0, 0, 1024, 768), {216, 226}},
    {"TouchesTheRightAndBottomEdges", QRect(429, 497, 595, 271), QRect(0, 0, 1024, 768),
     {429, 497}},
    {"OffTheBottomMovesUpOnly", QRect(378, 396, 1040, 467), QRect(0, 0, 1440, 768), {378, 301}},
    {"OffTheRightMovesLeftOnly", kFrameAt96, QRect(0, 0, 800, 600), {205, 226}},
    {"OffBothMovesUpAndLeft", QRect(432, 452, 1188, 521), QRect(0, 0, 1366, 768), {178, 247}},
    {"OnePixelOffTheBottom", QRect(10, 498, 595, 271), QRect(0, 0, 1024, 768), {10, 497}},
    // The frame counts: the client area alone (593 x 250 at 217, 246) fits.
    {"FrameExtentsCounted", QRect(216, 226, 595, 271), QRect(0, 0, 1024, 496), {216, 225}},
    {"AreaWithoutPanelsAtTheBottom", kFrameAt96, QRect(0, 0, 1024, 480), {216, 209}},
    {"AreaWithoutPanelsAtTheTopAndLeft", QRect(20, 10, 595, 271), QRect(48, 32, 976, 736),
     {48, 32}},
    {"AreaOfASecondScreen", QRect(1100, 226, 595, 271), QRect(1024, 0, 1280, 1024),
     {1100, 226}},
    {"LeftOfTheAreaMovesRight", QRect(900, 226, 595, 271), QRect(1024, 0, 1280, 1024),
     {1024, 226}},
    // Larger than the area: the title bar's start stays on the screen.
    {"TallerThanTheAreaKeepsTheTitleBar", QRect(432, 452, 1188, 1021), QRect(0, 0, 1366, 768),
     {178, 0}},
    {"WiderThanTheAreaKeepsTheLeftEdge", QRect(216, 226, 1500, 271), QRect(0, 0, 1366, 768),
     {0, 226}},
    {"LargerBothWaysStartsAtTheAreaCorner", QRect(216, 226, 1500, 900), QRect(40, 24, 1326, 744),
     {40, 24}},
};

class PlaceFrameTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceFrameTest, PlacesTheFrame) {
    const PlacementCase& c = GetParam();
    const QPoint placed = PlaceFrame(c.frame, c.area);
    EXPECT_EQ(placed, c.expected) << "at " << placed.x() << ", " << placed.y();
    const QRect moved(placed, c.frame.size());
    if (c.frame.width() <= c.area.width() && c.frame.height() <= c.area.height()) {
        EXPECT_TRUE(c.area.contains(moved)) << "the whole frame shows";
    } else {
        EXPECT_TRUE(c.area.contains(moved.topLeft())) << "its top-left corner shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlaceFrameTest, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<PlacementCase>& row) {
                             return std::string(row.param.name);
                         });

// The device image of a logical coordinate, rounded as Qt rounds it.
int Image(int logical, double scale, int origin) {
    return static_cast<int>(std::lround((logical - origin) * scale)) + origin;
}

struct LogicalCase {
    const char* name;
    int target;
    int low;
    int high;
    double scale;
    int origin;
    int expectedImage;
};

void PrintTo(const LogicalCase& c, std::ostream* os) { *os << c.name; }

const LogicalCase kLogicals[] = {
    {"ExactAtScaleOne", 207, 0, 207, 1.0, 0, 207},
    {"ReachableAtOneAndAHalf", 318, 0, 318, 1.5, 0, 318},
    // 1.5 reaches 0, 2, 3, 5, 6, 8...: 1 and 4 are not images.
    {"UnreachableTakesTheNearestInside", 4, 0, 4, 1.5, 0, 3},
    {"UnreachableAtTheTopEdgeGoesInside", 1, 1, 10, 1.5, 0, 2},
    {"EvenImagesOnlyAtTwo", 179, 1, 179, 2.0, 0, 178},
    {"QuarterScale", 301, 0, 301, 1.75, 0, 301},
    {"ThreeQuartersRoundsInward", 300, 0, 300, 1.75, 0, 299},
    {"ScaledAboutAScreensOrigin", 1100, 1024, 1100, 1.75, 1024, 1099},
    {"NarrowRangeBetweenImagesKeepsTheStart", 1, 1, 1, 2.0, 0, 2},
};

class LogicalCoordinateTest : public testing::TestWithParam<LogicalCase> {};

TEST_P(LogicalCoordinateTest, ReachesTheRange) {
    const LogicalCase& c = GetParam();
    const int logical = LogicalCoordinateWithin(c.target, c.low, c.high, c.scale, c.origin);
    EXPECT_EQ(Image(logical, c.scale, c.origin), c.expectedImage) << "logical " << logical;
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicalCoordinateTest, testing::ValuesIn(kLogicals),
                         [](const testing::TestParamInfo<LogicalCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
