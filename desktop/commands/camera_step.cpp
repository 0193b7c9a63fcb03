/*
 * Runs a camera step as one undoable unit. ApplyCameraStep snapshots the engine and settings,
 * writes the new camera values and distances, and reopens the set from its decoded pictures. On
 * success the snapshot becomes app.lastAlignment, which UndoCameraStep restores once and then
 * clears. CameraStepPossible gates the callers, and PlacedCamera gives them the values to start
 * from.
 */
#include "desktop/commands/camera_step.h"

#include "core/align/rig.h"
#include "core/engine/engine_snapshot.h"
#include "core/fisheye/open_set.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/engine_listener.h"
#include "desktop/windows/strip_window.h"

namespace rr {

bool CameraStepPossible(const App& app) {
    return app.engine.viewsExist && !app.engine.busy && !app.setPictures[0].image.Empty() && app.setFrame.N > 0;
}

void ApplyCameraStep(App& app, const CameraValues& camera, float distanceHorz, float distanceVert) {
    Engine& e = app.engine;
    // Taken before any setting changes, so that both a cancel and a later Undo can put back the
    // engine and the values together.
    EngineSnapshot before = TakeSnapshot(e, app.settings);
    app.settings.camera = camera;
    app.settings.live.distanceHorz = distanceHorz;
    app.settings.live.distanceVert = distanceVert;
    LabelProgress progress(app);
    if (!ReopenDecodedSet(e, app.settings, app.setPictures, app.setFrame, {}, progress)) {
        // Cancelled: the engine is as it was, and so are the values it was made with.
        app.settings.live = before.live;
        app.settings.camera = before.liveCamera;
        e.busy = 0;
        return;
    }
    e.busy = 0;
    NoteStepDone(before, e);
    app.lastAlignment = std::move(before);
    UpdateAllWindows(app);
    RepaintViews(app);
}

CameraValues PlacedCamera(const App& app) {
    CameraValues placed = app.settings.camera;
    if (!placed.shotsGiven) {
        float h = 0.0f, v = 0.0f;
        // When the settings do not place the shots, the rig built from the settings and the set's
        // frame count places them; the two distances it fills in are thrown away.
        align::RigToSettings(align::RigFromSettings(app.settings, app.setFrame.N), placed, h, v);
    }
    return placed;
}

bool UndoCameraStep(App& app) {
    EngineSnapshot& u = app.lastAlignment;
    if (!SnapshotApplies(u, app.engine)) return false;
    RestoreSnapshot(app.engine, app.settings, u);
    // Cleared so that a second Undo finds no snapshot and falls through to the preview undo
    // instead of restoring the same step again.
    u = EngineSnapshot{};
    UpdateAllWindows(app);
    RepaintViews(app);
    return true;
}

}  // namespace rr
