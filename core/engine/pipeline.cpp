#include "core/engine/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/engine/colour.h"
#include "core/engine/deferred_recompile.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"

namespace rr {

namespace {

const SettingsRecord& Live(const Engine& e) {
    static const SettingsRecord defaults;
    return e.settings ? e.settings->live : defaults;
}

void DistancesChanged(Engine& e) { e.events->DistancesChanged(e.distVert, e.distHorz); }

// Copies a whole working image, spare rows included.
void CopyWhole(PixelImage& dst, const PixelImage& src) { dst = src; }

}  // namespace

std::string FormatDistance(float d) {
    // The "0.000" mask rounds halves away from zero (printf would round them to even). The
    // product of a float32 and 1000 is exact in double, so the halves are seen exactly.
    const double thousandths = std::round(static_cast<double>(d) * 1000.0);
    if (!std::isfinite(thousandths) || std::fabs(thousandths) > 9.0e15) return "0.000";
    const long long t = static_cast<long long>(thousandths);
    const unsigned long long mag = static_cast<unsigned long long>(t < 0 ? -t : t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%llu.%03llu", t < 0 ? "-" : "", mag / 1000, mag % 1000);
    return buf;
}

int32_t SorviOfSlot(int32_t slot) {
    switch (slot) {
        case 2: return 3;
        case 3: return 2;
        default: return 1;
    }
}

float LoadingScale(float lens) {
    const double L = lens;
    return static_cast<float>(L < 1.0 ? L - L / 20.0 : L - L / 30.0);
}

void RecomputeScales(Engine& e) {
    e.pixelsPerRadian = static_cast<float>(e.W / e.angularSpan);
    e.radiansPerPixel = 1.0f / e.pixelsPerRadian;
    e.vertLensScale = e.pixelsPerRadian / e.distVert;
    e.horzLensScale = e.pixelsPerRadian / e.distHorz;
}

void SetWorkingSize(Engine& e, int32_t n) {
    if (n < 2) n = 2;
    // The nine new images are made before anything changes: when the memory does not hold
    // them, std::bad_alloc leaves the engine as it was.
    struct {
        PixelImage master[3], placed[3], panorama, mask, source;
    } images;
    for (int k = 0; k < 3; ++k) {
        images.master[k].Allocate(n, n, kSpareRows);
        images.placed[k].Allocate(n, n, kSpareRows);
    }
    images.panorama.Allocate(2 * n, n, kSpareRows);
    images.mask.Allocate(2 * n, n, kSpareRows);
    images.source.Allocate(n, n, 0);
    ResetColourAdjustment(e);
    e.angularSpan = 1.0;
    e.distVert = 1.0f;
    e.distHorz = 1.0f;
    e.N = n;
    e.H = n;
    e.half = n / 2;
    e.W = 2 * n;
    e.wrapColumn = e.W - e.half;
    RecomputeScales(e);
    e.pendingKind = kPendingNone;
    for (int k = 0; k < 3; ++k) {
        e.master[k] = std::move(images.master[k]);
        e.placed[k] = std::move(images.placed[k]);
    }
    e.panorama = std::move(images.panorama);
    e.mask = std::move(images.mask);
    e.source = std::move(images.source);
    e.selected = kSelectSorvi1;
    for (int k = 0; k < 3; ++k) e.masterChain[k] = e.placedChain[k] = SorviChain{};
    e.sharpenCount = 0;
    ResetEngine(e);
    e.events->SizeChanged();
}

bool LoadSorvi(Engine& e, int32_t slot, Progress& progress) {
    const float c = LoadingScale(Live(e).savedZoom);
    progress.Stage("Loading");
    const int k = SorviOfSlot(slot) - 1;
    // Written into a copy (pixels the transform does not reach keep the master's value), so
    // that a stop leaves the master as it was.
    PixelImage loaded = e.master[k];
    TransformRequest req = WholeImageRequest(e.source, loaded);
    req.model = kModelLoadingScale;
    const float scaleX = e.loadScaleX, scaleY = e.loadScaleY;
    e.loadScaleX = c;
    e.loadScaleY = c;
    if (!TransformImage(e, req, progress)) {
        e.loadScaleX = scaleX;
        e.loadScaleY = scaleY;
        return false;
    }
    e.selected = kSelectSorvi1;
    e.master[k] = std::move(loaded);
    CopyWhole(e.placed[k], e.master[k]);
    ChainStep load;
    load.kind = ChainStep::kLoad;
    load.scaleX = e.loadScaleX;
    load.scaleY = e.loadScaleY;
    e.masterChain[k].steps.assign(1, load);
    e.masterChain[k].slot = slot;
    e.placedChain[k] = e.masterChain[k];
    return true;
}

ChainStep ProjectionStep(const Engine& e, int32_t k) {
    ChainStep s;
    s.kind = ChainStep::kProject;
    s.radiansPerPixel = e.radiansPerPixel;
    s.halfPi = e.halfPi;
    s.horzLensScale = e.horzLensScale;
    s.vertLensScale = e.vertLensScale;
    s.shiftX = e.subPixelX[k];
    s.shiftY = e.subPixelY[k];
    s.centreX = e.centreX[k];
    s.centreY = e.centreY[k];
    s.pitch = e.tiltPitch[k];
    s.roll = e.tiltRoll[k];
    s.projection = e.stitchProjection;
    s.exposure = e.stitchExposure[k];
    s.vignetting[0] = e.stitchVignetting[0];
    s.vignetting[1] = e.stitchVignetting[1];
    return s;
}

bool RunStitching(Engine& e, Progress& progress) {
    const int32_t busy = e.busy;
    e.busy = 1;
    progress.Stage("Stitching");
    // The three projections share their mapping: one pass over the rows samples all three
    // masters (a placement reads only its own placed copy, so placing after all three
    // projections gives the same panorama). They are written into copies of the placed
    // Sorvis (pixels the transform does not reach keep their value), so that a stop leaves
    // the engine as it was. A Sorvi with a sub-pixel shift of its own is projected in a pass
    // of its own.
    PixelImage projected[3] = {e.placed[0], e.placed[1], e.placed[2]};
    TransformRequest projections[3];
    for (int k = 0; k < 3; ++k) {
        projections[k] = WholeImageRequest(e.master[k], projected[k]);
        projections[k].model = kModelProjection;
        projections[k].shiftX = e.subPixelX[k];
        projections[k].shiftY = e.subPixelY[k];
        projections[k].centreX = e.centreX[k];
        projections[k].centreY = e.centreY[k];
        projections[k].pitch = e.tiltPitch[k];
        projections[k].roll = e.tiltRoll[k];
        projections[k].projection = e.stitchProjection;
        projections[k].exposure = e.stitchExposure[k];
        projections[k].vignetting[0] = e.stitchVignetting[0];
        projections[k].vignetting[1] = e.stitchVignetting[1];
    }
    if (!TransformImages(e, projections, 3, progress)) {
        e.busy = busy;
        return false;
    }
    void (*place[3])(Engine&) = {PlaceSorvi1, PlaceSorvi2, PlaceSorvi3};
    for (int k = 0; k < 3; ++k) {
        e.placed[k] = std::move(projected[k]);
        e.placedChain[k] = e.masterChain[k];
        e.placedChain[k].steps.push_back(ProjectionStep(e, k));
        CopyWhole(e.master[k], e.placed[k]);
        e.masterChain[k] = e.placedChain[k];
        place[k](e);
    }
    ResetStitchParameters(e);
    BlendSeams(e);
    e.busy = 0;
    e.events->StitchDone();
    return true;
}

void AssemblePanorama(Engine& e) {
    e.events->WorkBegins(EngineWork::Assembly);
    // Placement and seams row block by row block: PlaceSorvi1, 2, 3 and BlendSeams.
    ColourOffsets(e);
    BlendSeamsAfter(e, PlaceSorvisRows);
    e.sharpenCount = 0;
    e.events->SelectionChanged();
    e.events->WorkEnds(EngineWork::Assembly);
}

bool FixRotation(Engine& e, const SorviTurn& turn, Progress& progress) {
    const int32_t busy = e.busy;
    e.busy = 1;
    progress.Stage("Rotating");
    // Every turned Sorvi is made into a copy first: a stop leaves the engine as it was.
    const int32_t rowsBefore = e.progressRows;
    PixelImage turned[3];
    for (int k = 0; k < 3; ++k) {
        if (!turn.Turns(k)) continue;
        turned[k] = e.placed[k];
        TransformRequest req = WholeImageRequest(e.master[k], turned[k]);
        req.model = kModelRotation;
        req.degrees = turn.degrees;
        if (!TransformImage(e, req, progress)) {
            e.busy = busy;
            e.progressRows = rowsBefore;
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (!turn.Turns(k)) continue;
        e.placed[k] = std::move(turned[k]);
        CopyWhole(e.master[k], e.placed[k]);
        ChainStep step;
        step.kind = ChainStep::kRotate;
        step.degrees = turn.degrees;
        e.masterChain[k].steps.push_back(step);
        e.placedChain[k] = e.masterChain[k];
    }
    AssemblePanorama(e);
    ResetStitchParameters(e);
    e.busy = 0;
    e.events->StitchDone();
    return true;
}

void ClampDistances(Engine& e) {
    if (e.distHorz < 0.01f) e.distHorz = 0.01f;
    if (e.distVert < 0.01f) e.distVert = 0.01f;
    if (e.distHorz > 2.0f) e.distHorz = 2.0f;
    if (e.distVert > 2.0f) e.distVert = 2.0f;
    if (e.angularSpan < 1.0) e.angularSpan = 1.0;
    if (e.angularSpan > static_cast<double>(kTwoPiF)) e.angularSpan = static_cast<double>(kTwoPiF);
    RecomputeScales(e);
}

void AcceptDistances(Engine& e) {
    ClampDistances(e);
    DistancesChanged(e);
    e.events->StitchReady(true);
    PreviewProjection(e);
}

void ResetStitchParameters(Engine& e) {
    e.rotation[0] = e.rotation[1] = e.rotation[2] = 0.0f;
    for (int k = 0; k < 3; ++k) {
        e.subPixelX[k] = e.subPixelY[k] = 0.0f;
        e.centreX[k] = e.centreY[k] = e.tiltPitch[k] = e.tiltRoll[k] = 0.0f;
        e.stitchExposure[k] = 1.0f;
    }
    e.stitchProjection = LensProjection::kEquidistant;
    e.stitchVignetting[0] = e.stitchVignetting[1] = 0.0f;
    e.distHorz = 1.0f;
    e.distVert = 1.0f;
    e.angularSpan = 1.0;
    e.loadScaleX = 1.0f;
    e.loadScaleY = 1.0f;
    RecomputeScales(e);
    e.events->RotationReset();
    DistancesChanged(e);
    e.events->StitchReady(false);
}

void ResetEngine(Engine& e) {
    e.multiMode = 0;
    e.events->MultiModeChanged(false);
    e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
    const SettingsRecord& s = Live(e);
    const double sixth = e.N / 6.0;
    e.X2 = nint(e.N - sixth + s.xPosSorvi2);
    e.Y2 = 1;
    e.X3 = nint(sixth + s.xPosSorvi3);
    e.Y3 = 1;
    e.selected = kSelectSorvi1;
    e.rotation[0] = e.rotation[1] = e.rotation[2] = 0.0f;
    e.loadScaleX = 1.0f;
    e.loadScaleY = 1.0f;
    e.events->EngineReset();
    if (e.viewsExist) {
        e.events->ValuesReset();
        DistancesChanged(e);
        e.events->StitchReady(false);
        e.events->BrightnessChanged(e.brightness);
    }
}

}  // namespace rr
