#include "desktop/commands/auto_align_command.h"

#include <cstdio>
#include <string>

#include "core/align/align.h"
#include "core/engine/engine_snapshot.h"
#include "core/fisheye/open_set.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"

namespace rr {

namespace {

void Label(App& app, Rgb background, Rgb text, const std::string& caption) {
    if (app.engine.hooks.progressLabel) app.engine.hooks.progressLabel(background, text, caption);
}

}  // namespace

void AutoAlignCommand(App& app) {
    Engine& e = app.engine;
    if (!e.viewsExist || e.busy || app.setPictures[0].image.Empty()) return;
    RunDeferredRecompile(app);
    Label(app, {0, 128, 0}, {255, 255, 255}, " Auto align");
    if (e.hooks.processPending) e.hooks.processPending();
    EngineSnapshot before = TakeSnapshot(e, app.settings);
    e.busy = 1;
    AlignInput in;
    for (int k = 0; k < 3; ++k) in.pictures[size_t(k)] = &app.setPictures[size_t(k)].image;
    in.frame = app.setFrame;
    in.settings = app.settings;
    const AlignOutcome r = FindCameraAlignment(in);
    char text[96];
    if (r.ran && !r.doubtful) {
        app.settings.camera = r.found.camera;
        app.settings.live.distanceHorz = r.found.live.distanceHorz;
        app.settings.live.distanceVert = r.found.live.distanceVert;
        ReopenDecodedSet(e, app.settings, app.setPictures, app.setFrame);
        NoteStepDone(before, e);
        app.lastAlignment = std::move(before);
        std::snprintf(text, sizeof text, " Aligned %.2f > %.2f", r.mismatchBefore, r.mismatchAfter);
    } else {
        std::snprintf(text, sizeof text, " Align: no better match");
    }
    e.busy = 0;
    Label(app, {0, 128, 0}, {255, 255, 255}, text);
}

bool UndoAutoAlign(App& app) {
    EngineSnapshot& u = app.lastAlignment;
    if (!SnapshotApplies(u, app.engine)) return false;
    RestoreSnapshot(app.engine, app.settings, u);
    u = EngineSnapshot{};
    return true;
}

}  // namespace rr
