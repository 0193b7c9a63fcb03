#include "core/publish/cube_faces.h"

#include <algorithm>
#include <cmath>

#include "core/image/numerics.h"

namespace rr {

char CubeFaceLetter(CubeFace face) {
    static constexpr char kLetters[kCubeFaceCount] = {'f', 'r', 'b', 'l', 'u', 'd'};
    const int32_t i = static_cast<int32_t>(face);
    return i >= 0 && i < kCubeFaceCount ? kLetters[i] : '?';
}

TileLevels PlanTileLevels(int32_t panoWidth, int32_t tileSize) {
    TileLevels plan;
    plan.tileSize = std::max(tileSize, 1);
    // At the middle of a face one pixel spans 2 / side radians, at the horizon of the panorama
    // 2 pi / W: a side of W / pi matches them.
    const double detailed = std::max(1.0, static_cast<double>(std::max(panoWidth, 1)) / kPi);
    int32_t levels = 1;
    while (levels < 30 && detailed > static_cast<double>(plan.tileSize) * std::ldexp(1.0, levels - 1)) ++levels;
    const int32_t step = int32_t{1} << (levels - 1);
    // The nearest multiple of the step; level 1 (detailed / step <= tileSize) stays one tile.
    const int32_t steps = std::clamp(nint(detailed / step), 1, plan.tileSize);
    plan.levels = levels;
    plan.cubeSize = steps * step;
    return plan;
}

void CubeFaceDirection(CubeFace face, double u, double v, double& x, double& y, double& z) {
    switch (face) {
        case CubeFace::Front: x = u, y = -v, z = 1.0; return;
        case CubeFace::Right: x = 1.0, y = -v, z = -u; return;
        case CubeFace::Back: x = -u, y = -v, z = -1.0; return;
        case CubeFace::Left: x = -1.0, y = -v, z = u; return;
        case CubeFace::Up: x = u, y = 1.0, z = v; return;
        case CubeFace::Down: x = u, y = -1.0, z = -v; return;
    }
    x = 0.0, y = 0.0, z = 1.0;
}

}  // namespace rr
