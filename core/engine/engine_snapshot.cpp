/*
 * Records the masters, placed copies, chains, placement, distances and the live settings before a
 * step. It then fingerprints the masters after that step, so the record is restored only while the
 * masters still match.
 */
#include "core/engine/engine_snapshot.h"

#include "core/engine/pipeline.h"

namespace rr {

namespace {

// A running 64-bit hash over every master pixel word of the three Sorvis, xor then multiply,
// wrapping. The placed copies and the other values do not enter it.
uint64_t Fingerprint(const Engine& e) {
    uint64_t h = 1469598103934665603ull;
    for (int k = 0; k < 3; ++k)
        for (uint32_t w : e.master[k].pixels) h = (h ^ w) * 1099511628211ull;
    return h;
}

}  // namespace

EngineSnapshot TakeSnapshot(const Engine& e, const Settings& settings) {
    EngineSnapshot s;
    s.valid = true;
    for (int k = 0; k < 3; ++k) {
        s.master[k] = e.master[k];
        s.placed[k] = e.placed[k];
        s.masterChain[k] = e.masterChain[k];
        s.placedChain[k] = e.placedChain[k];
        s.rotation[k] = e.rotation[k];
        s.brightness[k] = e.brightness[k];
    }
    s.X2 = e.X2;
    s.Y2 = e.Y2;
    s.X3 = e.X3;
    s.Y3 = e.Y3;
    s.distHorz = e.distHorz;
    s.distVert = e.distVert;
    s.angularSpan = e.angularSpan;
    s.camera = e.camera;
    s.live = settings.live;
    s.liveCamera = settings.camera;
    return s;
}

void NoteStepDone(EngineSnapshot& s, const Engine& e) { s.afterFingerprint = Fingerprint(e); }

bool SnapshotApplies(const EngineSnapshot& s, const Engine& e) {
    if (!s.valid) return false;
    for (int k = 0; k < 3; ++k)
        if (s.master[k].width != e.master[k].width || s.master[k].height != e.master[k].height) return false;
    return Fingerprint(e) == s.afterFingerprint;
}

void RestoreSnapshot(Engine& e, Settings& settings, const EngineSnapshot& s) {
    for (int k = 0; k < 3; ++k) {
        e.master[k] = s.master[k];
        e.placed[k] = s.placed[k];
        e.masterChain[k] = s.masterChain[k];
        e.placedChain[k] = s.placedChain[k];
        e.rotation[k] = s.rotation[k];
        e.brightness[k] = s.brightness[k];
    }
    e.X2 = s.X2;
    e.Y2 = s.Y2;
    e.X3 = s.X3;
    e.Y3 = s.Y3;
    e.distHorz = s.distHorz;
    e.distVert = s.distVert;
    e.angularSpan = s.angularSpan;
    // The derived scales are not stored, so they are recomputed from the restored distances and
    // span.
    RecomputeScales(e);
    e.camera = s.camera;
    settings.live = s.live;
    settings.camera = s.liveCamera;
    e.events->BrightnessChanged(e.brightness);
    AssemblePanorama(e);
}

}  // namespace rr
