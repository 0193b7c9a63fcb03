#pragma once
// What opening a set with the automatic compile leaves in the engine, worked out without
// pictures: the chain of every Sorvi (loading, stitching with the distances and the camera
// values, the automatic rotation) and the positions. The command line renders from the plan
// without running the engine's own passes; the alignment measures the values it tries in the
// same terms. A test holds the plan to what the engine records.

#include <array>
#include <cstdint>

#include "core/engine/sorvi_chain.h"
#include "core/settings/seam_widths.h"
#include "core/settings/settings.h"

namespace rr {

struct SetPlan {
    /// False when the compile needs the pictures themselves: without the automatic compile
    /// the panorama is not stitched, and the normalisation measures the Sorvis.
    bool complete = false;
    std::array<SorviChain, 3> chains;  ///< by Sorvi
    int32_t X2 = 0, Y2 = 1, X3 = 0, Y3 = 1;
    int32_t seamIndex = kDefaultSeamIndex;  ///< entry of the seam list (core/settings/seam_widths.h)
};

/// The plan of a set of square side N opened and compiled with `settings` (its live record
/// and camera values), as OpenFisheyeSet and CompileLoadedSet do it.
SetPlan PlanCompiledSet(const Settings& settings, int32_t N);

}  // namespace rr
