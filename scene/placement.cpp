// How a placement maps onto the screen and its picture.
#include "scene/placement.h"

#include <cmath>
#include <limits>

PlacementPoint PlacementAtPixel(const PanelPlacement& placement, int32_t column, int32_t row, int32_t screenWidth,
                                int32_t screenHeight) {
    // The pixel's centre in -1 to 1 coordinates, with the row flipped so that y rises upwards:
    // column 0 of 640 gives 0.5 * 2 / 640 - 1 = -0.9984375.
    double x = (column + 0.5) * 2.0 / screenWidth - 1.0;
    double y = 1.0 - (row + 0.5) * 2.0 / screenHeight;
    // Values below 0 or above 1 fall outside the placement.
    return {(x - placement.xStart) / (placement.xEnd - placement.xStart),
            (y - placement.yStart) / (placement.yEnd - placement.yStart)};
}

TexelScale ScreenPixelsPerTexel(const PanelPlacement& placement, int32_t pictureWidth, int32_t pictureHeight,
                                int32_t screenWidth, int32_t screenHeight) {
    ScreenCorners corners = PlacementOnScreen(placement, screenWidth, screenHeight);
    // Absolute sizes, so placements lying the other way round still give a positive scale.
    double pixelsX = std::fabs(corners.right - corners.left);
    double pixelsY = std::fabs(corners.bottom - corners.top);
    double texelsX = std::fabs(static_cast<double>(placement.uEnd) - placement.uStart) * pictureWidth;
    double texelsY = std::fabs(static_cast<double>(placement.vEnd) - placement.vStart) * pictureHeight;
    constexpr double INFINITE = std::numeric_limits<double>::infinity();
    // An empty texture window or a zero picture size gives infinity instead of dividing by zero.
    return {texelsX > 0.0 ? pixelsX / texelsX : INFINITE, texelsY > 0.0 ? pixelsY / texelsY : INFINITE};
}

bool IsNearlyOneToOne(TexelScale scale) {
    // Each axis must pass on its own: 1.08 is within 0.1 of 1, while 1.2 is not.
    return std::fabs(scale.x - 1.0) <= ONE_TO_ONE_TOLERANCE && std::fabs(scale.y - 1.0) <= ONE_TO_ONE_TOLERANCE;
}
