#pragma once
// A step that changes the set's camera values (Auto align, Level, a turn of the horizon, the
// lens's projection): the values go into the settings, the open set is compiled again from its
// decoded pictures, and one Undo takes the whole step back, the stored values included (so
// that neither the next set nor a later save of HV_ST.INI and HV_ST.CAM keeps them).

#include "core/settings/camera_values.h"

namespace rr {

struct App;

/// Whether a set is open with its decoded pictures and nothing is running: what a camera step
/// needs.
bool CameraStepPossible(const App& app);

/// Puts `camera` and the distances into the live settings, compiles the open set again with
/// them and redraws; the state before is kept for UndoCameraStep (one step back).
void ApplyCameraStep(App& app, const CameraValues& camera, float distanceHorz, float distanceVert);

/// The camera values with every shot placed where the open set shows it: the settings' own
/// when they place the shots, else the places the record's positions give.
CameraValues PlacedCamera(const App& app);

/// The Undo command's first part: takes the last camera step back when nothing has changed the
/// Sorvis since. Returns true when it did (the engine's own undo of the previews then waits).
bool UndoCameraStep(App& app);

}  // namespace rr
