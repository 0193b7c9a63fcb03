#pragma once
// The six faces of the cube around the viewer and the levels of tiles cut from them, in the
// layout of a multi-resolution web viewer: faces f, r, b, l, u, d; level 1 holds one tile per
// face, each level is twice as wide as the one before it, and the deepest is about as
// detailed at a face's middle as the panorama is at the horizon.
//
// Directions: the panorama's middle column looks forward (face f), columns grow to the right
// (r at a quarter turn, b behind, l at three quarters), the top row looks straight up. A face
// picture is what a person in the middle sees looking at that face: f, r, b and l upright, u
// with its bottom edge towards f, d with its top edge towards f.

#include <cstdint>

namespace rr {

enum class CubeFace : int32_t { Front = 0, Right, Back, Left, Up, Down };
inline constexpr int32_t kCubeFaceCount = 6;

/// The letter naming a face in tile names: f, r, b, l, u, d.
char CubeFaceLetter(CubeFace face);

/// The levels of one panorama's tiles.
struct TileLevels {
    int32_t tileSize = 0;  ///< side of a whole tile, pixels
    int32_t levels = 0;    ///< levels 1 .. levels; the last is the deepest
    int32_t cubeSize = 0;  ///< face side at the deepest level, a multiple of 2^(levels - 1)

    /// Face side at `level` (1 .. levels): cubeSize halved levels - level times, exactly.
    int32_t FaceSize(int32_t level) const { return cubeSize >> (levels - level); }
    /// Tiles along one side of a face at `level`; the last one may be narrower than tileSize.
    int32_t TilesAcross(int32_t level) const { return (FaceSize(level) + tileSize - 1) / tileSize; }
};

/// The levels for a panorama `panoWidth` pixels wide cut into tiles of `tileSize` (both at
/// least 1): the deepest face side W / pi rounded to the nearest multiple of 2^(levels - 1),
/// with as many levels as it takes for level 1 to fit one tile.
TileLevels PlanTileLevels(int32_t panoWidth, int32_t tileSize);

/// A face pixel's direction: the unit-less vector (x right, y up, z forward) through the pixel
/// at (u, v) of face `face`, where u grows to the right and v downwards over -1..1.
void CubeFaceDirection(CubeFace face, double u, double v, double& x, double& y, double& z);

}  // namespace rr
