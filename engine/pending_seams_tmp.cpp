// TEMPORARY stand-ins so the pipeline links before the seam blending and colour code land.
// Whoever lands engine/seams.cpp and engine/colour.cpp deletes this file.
#include "engine/engine.h"

namespace rr {

void BlendSeams(Engine& e) {
    if (e.hooks.repaintViews) e.hooks.repaintViews();
}

void ResetColourAdjustment(Engine& e) {
    e.colourRed = e.colourGreen = e.colourBlue = 127;
}

}  // namespace rr
