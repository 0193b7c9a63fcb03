#include "desktop/commands/auto_align_command.h"

#include <cstdio>
#include <string>

#include "core/engine/auto_align.h"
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
    if (!e.viewsExist || e.busy) return;
    RunDeferredRecompile(app);
    Label(app, {0, 128, 0}, {255, 255, 255}, " Auto align");
    if (e.hooks.processPending) e.hooks.processPending();
    AlignUndo before = TakeAlignUndo(e);
    e.busy = 1;
    const AlignResult r = AutoAlign(e);
    e.busy = 0;
    char text[96];
    if (r.Improved()) {
        NoteAlignmentDone(before, e);
        app.lastAlignment = std::move(before);
        CapturePlacement(app.settings, e);
        std::snprintf(text, sizeof text, " Aligned %.2f > %.2f", r.mismatchBefore, r.mismatchAfter);
    } else {
        std::snprintf(text, sizeof text, " Align: no better match");
    }
    Label(app, {0, 128, 0}, {255, 255, 255}, text);
}

bool UndoAutoAlign(App& app) {
    AlignUndo& u = app.lastAlignment;
    if (!AlignUndoApplies(u, app.engine)) return false;
    RestoreAlignUndo(app.engine, u);
    u = AlignUndo{};
    return true;
}

}  // namespace rr
