#include "core/engine/deferred_recompile.h"

#include <algorithm>

#include "core/engine/colour.h"
#include "core/engine/pipeline.h"

namespace rr {

// Runs the deferred full step only when it is due; it returns false, with the kinds left as they
// were, if progress asked to stop.
bool DeferredRecompile(Engine& e, Progress& progress) {
    // Without settings, mode 1 (automatic) is assumed; mode 2 (manual) and equal kinds leave
    // everything untouched.
    const int32_t compileMode = e.settings ? e.settings->live.compileMode : 1;
    if (compileMode == 2 || e.pendingKind == e.lastKind) return true;
    switch (e.lastKind) {
        case kPendingBrightness:
            FixBrightness(e);
            // The offsets now live in the masters; keeping the values would add them again at the
            // next preview.
            e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
            e.events->BrightnessChanged(e.brightness);
            e.events->DeferredStepBegins();
            break;
        case kPendingRotation1:
        case kPendingRotation1 + 1:
        case kPendingRotation1 + 2: {
            // The Sorvi whose rotation was left pending, with the multi mode in force.
            SorviTurn turn;
            turn.sorvi = std::clamp(e.lastKind - kPendingRotation1, 0, 2);
            turn.all = e.multiMode == 1;
            turn.degrees = e.rotation[turn.sorvi];
            e.events->DeferredStepBegins();
            // Returning before the kinds change leaves the rotation pending, so a later call tries
            // it again.
            if (!FixRotation(e, turn, progress)) return false;
            break;
        }
        case kPendingDistances:
            e.events->DeferredStepBegins();
            if (!RunStitching(e, progress)) return false;
            break;
        default: break;
    }
    e.lastKind = e.pendingKind;
    e.pendingKind = kPendingNone;
    AssemblePanorama(e);
    return true;
}

}  // namespace rr
