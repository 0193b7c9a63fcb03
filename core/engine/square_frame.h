#pragma once
// How a set's square window lies in its pictures: the square of side N cut at (shiftX,
// shiftY) of the picture as displayed (turned a quarter turn counter-clockwise in portrait
// mode), and the pictures' stored size. Everything that maps a point of the square to its
// picture (the fine render, the alignment) goes through SquareToPicture.

#include <cstdint>

namespace rr {

struct SquareFrame {
    int32_t N = 0;            ///< the square's side
    int32_t fisheyeMode = 2;  ///< 1 portrait (pictures turned a quarter turn to cut), 2 landscape
    int32_t shiftX = 0;       ///< column of the square's left edge in the picture as displayed
    int32_t shiftY = 0;       ///< row of its top edge, counted from the displayed picture's top
    int32_t storedWidth = 0;  ///< the pictures as stored
    int32_t storedHeight = 0;
};

/// The stored picture's coordinates (rows from the bottom, pixel centres at integers) of
/// point (sx, sy) of the square (rows from the bottom).
void SquareToPicture(const SquareFrame& f, double sx, double sy, double& px, double& py);

}  // namespace rr
