#pragma once
// The automatic compile mode: cheap previews run while the user keeps to one kind of
// adjustment, and the expensive full step of that kind runs once, when the user turns to
// another kind (or saves, or opens a set).

#include <cstdint>

#include "core/engine/engine.h"
#include "core/image/progress.h"

namespace rr {

/// Codes of the pending and last kinds of adjustment.
inline constexpr int32_t kPendingNone = 0;
inline constexpr int32_t kPendingBrightness = 10;
inline constexpr int32_t kPendingRotation1 = 12;  ///< 13 and 14: Sorvi 2 and 3
inline constexpr int32_t kPendingDistances = 60;

/// Runs the full step of the last kind when the pending kind differs from it and the compile
/// mode (`compileMode` of the engine's settings; automatic without settings) is automatic:
/// 10 fixes the brightness (and resets the three brightness values to 127, reported through
/// BrightnessChanged), 12..14 fix the rotation of Sorvi 1..3, 60 runs the stitching (each
/// but the brightness announced by DeferredStepBegins). Then last kind := pending kind,
/// pending kind := 0 and the panorama is assembled. In manual mode, or when the kinds are
/// equal, nothing happens. False when `progress` answered stop during the full step: the
/// engine stays as it was (the kinds included).
bool DeferredRecompile(Engine& e, Progress& progress = NoProgress());

}  // namespace rr
