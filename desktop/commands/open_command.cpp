#include "desktop/commands/open_command.h"

#include <QCoreApplication>
#include <QWidget>

#include "desktop/dialogs/set_dialog.h"
#include "desktop/platform/sound.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "core/fisheye/open_set.h"
#include "desktop/windows/main_window.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {
namespace {

void FocusStrip(App& app) {
    if (QWidget* strip = app.windows[kStripWindow].window) {
        strip->activateWindow();
        strip->setFocus();
    }
}

// The first Open makes the strip window (window 2) and the hidden viewer window (window 3),
// both owned by the main window, each with its tools panel, and starts the viewer's timer.
void CreateViews(App& app) {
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
    // Made hidden, the viewer is shown with the strip window: both stay for the whole run.
    if (viewer) viewer->show();
    StartViewerTimer(app);
    app.engine.panoramaHeader.width = app.engine.W;
    app.engine.panoramaHeader.height = app.engine.H;
}

// Everything after the set is loaded (the pipeline's steps after loading, shared with the
// command-line tool): the first panorama, its rotation and normalisation. The desktop adds
// the strip window's zoom, the focus and the sounds.
void AfterLoad(App& app) {
    FitStripZoom(app);
    OpenSetCalls calls;
    calls.beforeStitching = [&app] { FocusStrip(app); };
    calls.sound = [&app](const char* name, bool wait) { PlaySound(app, name, wait); };
    CompileLoadedSet(app.engine, app.settings, calls);
}

}  // namespace

void OpenFisheyes(App& app) {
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

    if (LoadFisheyeSet(app) == 1) {
        app.engine.busy = 0;
        app.loading = 0;
        app.setDialog = nullptr;
        return;
    }
    app.loading = 0;
    app.setDialog = nullptr;

    if (!app.engine.viewsExist) CreateViews(app);
    AfterLoad(app);  // ends with the busy flag and the kinds cleared
    EnableLoadedCommands(app);
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    PlaySound(app, "mouse");
    FocusStrip(app);
}

}  // namespace rr
