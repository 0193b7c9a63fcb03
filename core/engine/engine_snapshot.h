#pragma once
// The engine's Sorvis and values as they stand, kept so that one step that rewrites them
// (the automatic alignment, a levelling) can be taken back whole.

#include <cstdint>

#include "core/engine/engine.h"
#include "core/settings/settings.h"

namespace rr {

struct EngineSnapshot {
    bool valid = false;
    PixelImage master[3], placed[3];
    SorviChain masterChain[3], placedChain[3];
    int32_t X2 = 0, Y2 = 1, X3 = 0, Y3 = 1;
    float rotation[3] = {0, 0, 0};
    float distHorz = 1.0f, distVert = 1.0f;
    double angularSpan = 1.0;
    int32_t brightness[3] = {127, 127, 127};
    CameraValues camera;
    SettingsRecord live;            ///< the settings' live record and camera values too: the
    CameraValues liveCamera;        ///< stored start values of the next set
    uint64_t afterFingerprint = 0;  ///< the masters right after the step
};

/// The engine and settings before a step.
EngineSnapshot TakeSnapshot(const Engine& e, const Settings& settings);
/// To be called right after the step: notes the masters it left.
void NoteStepDone(EngineSnapshot& s, const Engine& e);
/// Whether the snapshot still applies: taken, and the masters are those the step left.
bool SnapshotApplies(const EngineSnapshot& s, const Engine& e);
/// Puts everything back (engine and settings), then AssemblePanorama.
void RestoreSnapshot(Engine& e, Settings& settings, const EngineSnapshot& s);

}  // namespace rr
