#pragma once

// Where the window opens: the designed place when the whole frame shows
// there, otherwise the nearest place where it does. Plain geometry, free of
// any window system, in one coordinate system chosen by the caller.

#include <QPoint>
#include <QRect>

namespace quillmere {

// The top-left corner for frame, the window with its frame and title bar,
// as it would stand at its designed place, within area, the part of the
// screen that windows may use. A frame that fits the area keeps its place
// when it lies inside already, and otherwise moves the least distance that
// brings it inside. Along an axis in which the frame is larger than the area
// it starts at the area's start: the title bar, with the window menu on its
// left, stays on the screen, and the rest runs off the right or the bottom.
QPoint PlaceFrame(const QRect& frame, const QRect& area);

// A logical coordinate, for a window system that scales logical coordinates
// by scale about origin and rounds to whole device pixels (qRound, as Qt
// does), whose device image lies within [low, high] and is nearest to
// target there, target itself when it can be reached. When no logical
// coordinate reaches the range, the one whose image is the least at or
// above low. Preconditions: low <= target <= high, scale > 0.
int LogicalCoordinateWithin(int target, int low, int high, double scale, int origin);

} // namespace quillmere
