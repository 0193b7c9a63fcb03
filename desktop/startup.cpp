#include "desktop/startup.h"

#include <QDir>

#include "core/formats/file_names.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/cursors.h"
#include "desktop/engine_listener.h"
#include "desktop/engine_ops.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/display_mode.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/splash.h"

namespace rr {

void PrepareStart(App& app, const std::string& startDir) {
    // 1. Window table and the buffers in their smallest size.
    for (WindowEntry& w : app.windows) w = WindowEntry{};
    app.windowCount = 0;
    Engine& e = app.engine;
    e.source.Allocate(2, 2);
    for (int i = 0; i < 3; ++i) {
        e.master[i].Allocate(2, 2);
        e.placed[i].Allocate(2, 2);
    }
    e.panorama.Allocate(2, 2);
    e.mask.Allocate(2, 2);
    app.decoded.image.Allocate(2, 2, 2);
    ListenToEngine(app);
    // 2. Positioning zoom step and the tools panels' step multiplier.
    app.zoomStep = 1;
    app.stepMultiplier = 5;
    // 3. Cursors.
    LoadCursors();
    // 4. Settings, then the logo folder.
    LoadAtStartup(app.settings, startDir);
    // The camera values beside the record (HV_ST.CAM), as the command line reads them; a file
    // that cannot be read or parsed leaves the ideal lens.
    std::string cameraError;
    if (!ReadCameraFile(CameraFilePathFor(SettingsFilePath(app.settings)), app.settings.camera, cameraError))
        app.settings.camera = CameraValues{};
    app.logoFolder = QString::fromStdString(WithOneTrailingSeparator(startDir));
    // 5. The viewer picture size (the record's viewerSize is applied only by its command).
    app.viewerWidth = 400;
    app.viewerHeight = 300;
}

int32_t CheckScreen(App& app) {
    const ScreenSize s = MeasureScreen();
    app.screenWidth = s.width;
    app.screenHeight = s.height;
    app.screenDepth = s.depth;
    return (s.width >= 1024 && s.height >= 768) ? 0 : -1;
}

void SetDisplayMode(App& app, bool restore) {
    if (restore) {
        RequestDisplayMode(app.screenWidth, app.screenHeight);
    } else {
        RequestDisplayMode(1024, 768);
        app.displayModeChanged = 1;
    }
}

MainWindow* BuildMainWindow(App& app) {
    if (CheckScreen(app) == -1) SetDisplayMode(app, false);
    app.settings.programDir = QDir::currentPath().toStdString();
    auto* mw = new MainWindow(app);
    app.mainWindow = mw;
    app.windows[kMainWindow].window = mw;
    app.windowCount = 1;
    app.activePanel = kMainWindow;
    InstallWindowHook(app, kMainWindow);
    // The marks follow the loaded settings from the start.
    RefreshCheckMarks(app);
    return mw;
}

void Start(App& app) {
    const std::string startDir = QDir::currentPath().toStdString();
    PrepareStart(app, startDir);
    if (ShowSplash(app) != 0) return;  // closed with its close box: end quietly
    MainWindow* mw = BuildMainWindow(app);
    mw->show();
    mw->exec();
    if (app.displayModeChanged) SetDisplayMode(app, true);
    app.windows[kMainWindow].window = nullptr;
    delete mw;
}

}  // namespace rr
