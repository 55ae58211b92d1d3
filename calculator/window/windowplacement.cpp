#include "windowplacement.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace quillmere {

namespace {

// The start along one axis: [start, start + size) within [areaStart, areaEnd).
int PlaceAlong(int start, int size, int areaStart, int areaEnd) {
    if (size > areaEnd - areaStart) {
        return areaStart;
    }
    return qBound(areaStart, start, areaEnd - size);
}

int DeviceImage(int logical, double scale, int origin) {
    return qRound((logical - origin) * scale) + origin;
}

} // namespace

QPoint PlaceFrame(const QRect& frame, const QRect& area) {
    return {PlaceAlong(frame.left(), frame.width(), area.left(), area.left() + area.width()),
            PlaceAlong(frame.top(), frame.height(), area.top(), area.top() + area.height())};
}

int LogicalCoordinateWithin(int target, int low, int high, double scale, int origin) {
    // Logical steps are scale device pixels apart, so the coordinates whose
    // images lie nearest to target are the few about target / scale.
    const int near = origin + static_cast<int>(std::floor((target - origin) / scale));
    int best = 0;
    bool found = false;
    for (int logical = near - 2; logical <= near + 3; ++logical) {
        const int image = DeviceImage(logical, scale, origin);
        if (image < low || image > high) {
            continue;
        }
        if (!found ||
            std::abs(image - target) < std::abs(DeviceImage(best, scale, origin) - target)) {
            best = logical;
            found = true;
        }
    }
    if (found) {
        return best;
    }
    // The range lies between two neighbouring images: the one above it
    // keeps the frame's start on the screen.
    int logical = near - 2;
    while (DeviceImage(logical, scale, origin) < low) {
        ++logical;
    }
    return logical;
}

} // namespace quillmere
