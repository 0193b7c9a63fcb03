// TEMPORARY stand-in so the pipeline links before the colour code lands.
// Whoever lands engine/colour.cpp with ResetColourAdjustment deletes this file.
#include "engine/engine.h"

namespace rr {

void ResetColourAdjustment(Engine& e) {
    e.colourRed = e.colourGreen = e.colourBlue = 127;
}

}  // namespace rr
