#include "core/engine/deferred_recompile.h"

#include "core/engine/colour.h"
#include "core/engine/pipeline.h"

namespace rr {

void DeferredRecompile(Engine& e, const std::function<void(const char* name, bool wait)>& sound) {
    const int32_t selected = e.selected;
    const int32_t compileMode = e.settings ? e.settings->live.compileMode : 1;
    if (compileMode == 2 || e.pendingKind == e.lastKind) return;
    auto play = [&](const char* name) {
        if (sound) sound(name, false);
    };
    switch (e.lastKind) {
        case kPendingBrightness:
            FixBrightness(e);
            e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
            if (e.hooks.brightnessChanged) e.hooks.brightnessChanged(e.brightness);
            play("AUTO");
            break;
        case kPendingRotation1:
        case kPendingRotation1 + 1:
        case kPendingRotation1 + 2:
            e.selected = kSelectSorvi1 + (e.lastKind - kPendingRotation1);
            play("AUTO");
            FixRotation(e);
            break;
        case kPendingDistances:
            play("AUTO");
            RunStitching(e);
            break;
        default: break;
    }
    e.lastKind = e.pendingKind;
    e.pendingKind = kPendingNone;
    AssemblePanorama(e);
    e.selected = selected;
}

}  // namespace rr
