#pragma once
// The compile pipeline: sizing the working images, loading the Sorvis, stitching, assembling
// the panorama, fixing a rotation, and the resets that follow these steps.

#include <cstdint>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/sorvi_turn.h"
#include "core/image/progress.h"

namespace rr {

/// Prepares every working image for the square side `n` (at least 2): resets the colour
/// adjustment, distances and angular span, sets N, half, W, H and the wrap column, discards
/// and reallocates every image zero-filled (the imposition mask included), selects Sorvi 1,
/// runs ResetEngine and reports the new size. The new images are
/// allocated first: when they do not fit in memory, std::bad_alloc leaves the engine unchanged.
void SetWorkingSize(Engine& e, int32_t n);

/// Which Sorvi (1..3) slot `slot` (1..3) feeds: slot 1 -> Sorvi 1, 2 -> 3, 3 -> 2.
int32_t SorviOfSlot(int32_t slot);

/// The loading scale for the lens value `lens`: lens - lens/20 below 1, else lens - lens/30.
float LoadingScale(float lens);

/// Turns the source square into the master and placed copy of the Sorvi fed by `slot`
/// (1..3), magnified by the loading scale derived from `savedZoom` (stage "Loading").
/// False when `progress` answered stop: that Sorvi, its chain and the selection stay as they
/// were.
bool LoadSorvi(Engine& e, int32_t slot, Progress& progress = NoProgress());

/// The projection step the next stitching applies to Sorvi k (0..2), as the chains record it.
ChainStep ProjectionStep(const Engine& e, int32_t k);

/// Projects all three masters with the exact transform, places them, resets the stitch
/// parameters and blends the seams (stage "Stitching"). Sets the busy flag while it runs.
/// False when `progress` answered stop: the engine stays as it was.
bool RunStitching(Engine& e, Progress& progress = NoProgress());

/// Rebuilds the panorama from the three placed copies (placement, seams) and says the
/// selection's values may have changed. Raised as EngineWork::Assembly.
void AssemblePanorama(Engine& e);

/// Bakes `turn` into the masters it turns (stage "Rotating"), assembles the panorama and
/// resets the stitch parameters. False when `progress` answered stop: the engine stays as
/// it was.
bool FixRotation(Engine& e, const SorviTurn& turn, Progress& progress = NoProgress());

/// Brings the distances into [0.01, 2.0] and the angular span into [1.0, 2 pi as float32] and
/// recomputes the scales (AcceptDistances without its reports and preview).
void ClampDistances(Engine& e);

/// Brings the distances into [0.01, 2.0] and the angular span into [1.0, 2 pi as float32],
/// recomputes the scales, shows "Ready" and previews the projection.
void AcceptDistances(Engine& e);

/// Rotations 0; distances, angular span and loading scales 1.0; reports the rotation reset,
/// the distances and the stitching back at its start.
void ResetStitchParameters(Engine& e);

/// Full reset after SetWorkingSize: viewer, multi mode, brightness, start places of Sorvi 2
/// and 3 from the settings, selection, rotations, strip zoom, loading scales, panel labels.
void ResetEngine(Engine& e);

/// pixels per radian = W / angular span; radians per pixel = its inverse; lens scales =
/// pixels per radian / distance; each stored as float32.
void RecomputeScales(Engine& e);

/// A distance as the tools panels show it: three decimals ("1.020").
std::string FormatDistance(float d);

}  // namespace rr
