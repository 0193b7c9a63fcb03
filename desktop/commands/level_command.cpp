/*
 * Levels the open set by turning the whole rig about a horizontal axis, either by a measured turn
 * (LevelCommand) or by a given heading and rise (TurnHorizon). Both start from PlacedCamera and go
 * through ApplyCameraStep, so one Undo takes either back; LevelNotice words the outcome.
 */
#include "desktop/commands/level_command.h"

#include <cmath>
#include <numbers>

#include "core/align/level.h"
#include "desktop/app.h"
#include "desktop/commands/camera_step.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/running_operation.h"
#include "desktop/platform/notice_box.h"
#include "desktop/windows/main_window.h"

namespace rr {

namespace {

// Which way a turn about the axis at heading 90 moves the horizon at heading 0: the rise at
// heading h of a turn (x, z) is kRiseSign (z sin h - x cos h).
constexpr double kRiseSign = 1.0;

}  // namespace

QString LevelNotice(const LevelOutcome& level) {
    if (!level.found)
        return QStringLiteral("Nothing turned: the scene gives no evidence of where level is (%1).")
            .arg(QString::fromStdString(level.reason));
    return QStringLiteral("The whole panorama turned by %1\u00b0 to stand level (%2 edge pixels agree).")
        .arg(level.TurnDegrees(), 0, 'f', 3)
        .arg(qlonglong(level.edges));
}

void LevelCommand(App& app) {
    if (!CameraStepPossible(app)) return;
    // Any pending adjustment is compiled first, so that the level is measured on the current
    // panorama.
    RunDeferredRecompile(app);
    Engine& e = app.engine;
    QWidget* owner = app.windows[kMainWindow].window;
    LevelOutcome level;
    e.busy = 1;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    bool cancelled = false;
    {
        // The measurement cannot stop half way: Cancel throws its answer away.
        RunningOperation measuring(app, QStringLiteral(" Levelling"));
        // FindLevel runs on a worker thread; e.busy is set around it, so Dispatch and the panel
        // controls ignore input meanwhile.
        measuring.RunOnWorker([&](Progress&) { level = FindLevel(e.panorama); });
        cancelled = measuring.StopRequested();
        if (cancelled) measuring.ConcludeCancelled(QStringLiteral("Level"));
    }
    e.busy = 0;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    if (cancelled) return;
    if (level.found)
        ApplyCameraStep(app, LevelledCamera(PlacedCamera(app), level.turnX, level.turnZ),
                        app.settings.live.distanceHorz, app.settings.live.distanceVert);
    ShowNotice(owner, QStringLiteral("Level"), LevelNotice(level));
}

void TurnHorizon(App& app, double headingDegrees, double riseDegrees) {
    // A zero or non-finite rise changes nothing and leaves no undo step.
    if (!CameraStepPossible(app) || !std::isfinite(headingDegrees) || !std::isfinite(riseDegrees) || riseDegrees == 0.0)
        return;
    const double h = headingDegrees * std::numbers::pi / 180.0;
    // Example: heading 90° with rise 2 gives turnX = -2·cos 90° ≈ 0 and turnZ = 2·sin 90° = 2;
    // heading 0° gives turnX = -2 and turnZ = 0.
    const double turnX = -kRiseSign * riseDegrees * std::cos(h);
    const double turnZ = kRiseSign * riseDegrees * std::sin(h);
    ApplyCameraStep(app, TurnedCamera(PlacedCamera(app), turnX, turnZ), app.settings.live.distanceHorz,
                    app.settings.live.distanceVert);
}

}  // namespace rr
