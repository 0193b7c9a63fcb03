#include "core/engine/square_frame.h"

namespace rr {

void SquareToPicture(const SquareFrame& f, double sx, double sy, double& px, double& py) {
    const bool portrait = f.fisheyeMode == 1;
    // The picture as displayed: turned a quarter turn counter-clockwise in portrait mode.
    const int32_t shownHeight = portrait ? f.storedWidth : f.storedHeight;
    const double xd = f.shiftX + sx;
    const double yd = double(shownHeight) - f.N - f.shiftY + sy;  // rows from the bottom
    if (portrait) {
        // Shown pixel (x', y') is stored pixel (y', H - 1 - x').
        px = yd;
        py = double(f.storedHeight) - 1.0 - xd;
    } else {
        px = xd;
        py = yd;
    }
}

}  // namespace rr
