#include "core/engine/set_plan.h"

#include <memory>

#include "core/engine/camera_model.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/image/numerics.h"

namespace rr {

SetPlan PlanCompiledSet(const Settings& settings, int32_t N) {
    SetPlan plan;
    const SettingsRecord& rec = settings.live;
    plan.complete = rec.autoMode == 1 && rec.normalize != 1 && N >= 2;
    // An engine without pictures walks the same steps: its values and the chains' steps come
    // from the engine's own code.
    Settings own = settings;
    auto e = std::make_unique<Engine>();
    e->settings = &own;
    e->N = N;
    e->H = N;
    e->half = N / 2;
    e->W = 2 * N;
    e->wrapColumn = e->W - e->half;
    ResetEngine(*e);
    ChainStep load;
    load.kind = ChainStep::kLoad;
    load.scaleX = load.scaleY = LoadingScale(rec.savedZoom);
    e->distVert = rec.distanceVert;
    e->distHorz = rec.distanceHorz;
    e->angularSpan = 2.0 * kPi;
    ApplyCameraToStitch(*e, settings.camera);
    ClampDistances(*e);
    for (int k = 0; k < 3; ++k) {
        SorviChain& c = plan.chains[size_t(k)];
        c.slot = k == 0 ? 1 : (k == 1 ? 3 : 2);  // Sorvi 2 is fed by picture 3, Sorvi 3 by picture 2
        c.steps = {load, ProjectionStep(*e, k)};
        if (rec.autoRotate == 1) {
            ChainStep turn;
            turn.kind = ChainStep::kRotate;
            turn.degrees = rec.rotateAngle;
            c.steps.push_back(turn);
        }
    }
    plan.X2 = e->X2;
    plan.Y2 = e->Y2;
    plan.X3 = e->X3;
    plan.Y3 = e->Y3;
    plan.seamIndex = rec.seamIndex;
    return plan;
}

}  // namespace rr
