/*
 * Runs the Open command. OpenFisheyes refuses to start again while a load is in progress, loads
 * the set, makes the strip and viewer windows on the first completed load only, then AfterLoad
 * applies the live settings' automatic steps: stitching, rotation and normalisation. The views
 * must exist before AfterLoad, which fits the strip's zoom and focuses the strip window.
 */
#include "shell/gui/open_command.h"

#include <QCoreApplication>
#include <QWidget>

#include "imagefiles/gui/set_dialog.h"
#include "platform/gui/sound.h"
#include "shell/gui/app.h"
#include "shell/gui/dispatch.h"
#include "shell/gui/engine_ops.h"
#include "shell/gui/main_window.h"
#include "shell/gui/tools_panel.h"
#include "views/gui/strip_window.h"
#include "views/gui/viewer_window.h"

namespace rr {
namespace {

constexpr double kTwoPi = 6.283185307179586;

void FocusStrip(App& app) {
    if (QWidget* strip = app.windows[kStripWindow].window) {
        strip->activateWindow();
        strip->setFocus();
    }
}

// The first Open makes the strip window (window 2) and the hidden viewer window (window 3),
// both owned by the main window, each with its tools panel, and starts the viewer's timer.
void CreateViews(App& app) {
    // Set first, so every later Open skips this creation.
    app.engine.viewsExist = 1;
    QWidget* owner = app.mainWindow;
    QWidget* strip = CreateStripWindow(app, owner);
    app.windows[kStripWindow].window = strip;
    QWidget* viewer = CreateViewerWindow(app, owner);
    app.windows[kViewerWindow].window = viewer;
    app.windowCount = 3;
    InstallWindowHook(app, kStripWindow);
    InstallWindowHook(app, kViewerWindow);
    if (strip) strip->show();
    StartViewerTimer(app);
    // The panorama header takes the engine's size as it is when the views are first made.
    app.engine.panoramaHeader.width = app.engine.W;
    app.engine.panoramaHeader.height = app.engine.H;
}

// Everything after the set is loaded: the first panorama, its rotation and normalisation.
void AfterLoad(App& app) {
    Engine& e = app.engine;
    const SettingsRecord& live = app.settings.live;

    e.pendingKind = 60;
    FitStripZoom(app);
    DeferredRecompile(app);

    e.distVert = live.distanceVert;
    e.distHorz = live.distanceHorz;
    e.angularSpan = kTwoPi;

    FocusStrip(app);

    if (live.autoMode == 1) {
        // The wait flag is passed as true before the automatic stitching starts.
        PlaySound(app, "auto", /*wait=*/true);
        AcceptDistances(e);
        AssemblePanorama(e);
        // The assembled panorama is repainted and the events flushed before stitching, so it shows
        // while RunStitching works.
        RepaintViews(app);
        FocusStrip(app);
        if (app.mainWindow) app.mainWindow->update();
        QCoreApplication::processEvents();
        RunStitching(e);
    }

    e.selected = kSelectSorvi1;
    if (live.autoRotate == 1) {
        e.rotation[0] = live.rotateAngle;
        // multiMode is 1 only for the duration of the rotation preview and fix.
        e.multiMode = 1;
        PreviewRotation(e);
        FixRotation(e);
        e.multiMode = 0;
    }

    AssemblePanorama(e);
    if (live.normalize == 1) Normalize(e, 1);
}

}  // namespace

void OpenFisheyes(App& app) {
    // A second Open during loading brings the existing set dialog forward instead of starting
    // another load.
    if (app.loading) {
        if (app.setDialog) {
            app.setDialog->raise();
            app.setDialog->activateWindow();
        }
        return;
    }
    app.positioningDone = 0;
    app.loading = 1;
    QCoreApplication::processEvents();
    UpdateAllWindows(app);
    PlaySound(app, "name");

    // A result of 1 ends the command with the flags reset and no views made or changed.
    if (LoadFisheyeSet(app) == 1) {
        app.engine.busy = 0;
        app.loading = 0;
        app.setDialog = nullptr;
        return;
    }
    app.loading = 0;
    app.setDialog = nullptr;

    if (!app.engine.viewsExist) CreateViews(app);
    AfterLoad(app);
    EnableLoadedCommands(app);

    // The busy and pending flags are cleared only after every post-load step has run.
    app.engine.busy = 0;
    app.engine.pendingKind = 0;
    app.engine.lastKind = 0;
    PlaySound(app, "mouse");
    FocusStrip(app);
}

}  // namespace rr
