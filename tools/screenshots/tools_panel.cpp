// Pictures of the tools panel beside the strip window with a compiled sample, and of the
// options dialog, for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "core/fisheye/open_set.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/dialogs/options_dialog.h"
#include "desktop/engine_listener.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"
#include "tools/screenshots/folder.h"

namespace rr {
namespace {

TEST(ToolsScreenshots, ToolsPanelWithACompiledSampleAndOptionsDialog) {
    const QString folder = ShotFolder();
    const std::string dir = folder.toStdString() + "/tools_sample";
    // The folder is quoted for the shell and the tool's output is discarded. A non-zero status
    // stops the test before any window exists.
    const std::string cmd = std::string(RERIRADI_CLI) + " sample --size 1200x900 '" + dir + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    App app;
    LoadAtStartup(app.settings, dir);
    ListenToEngine(app);
    QWidget* strip = CreateStripWindow(app, nullptr);
    QWidget* viewer = CreateViewerWindow(app, nullptr);
    InstallWindowHook(app, kStripWindow);
    InstallWindowHook(app, kViewerWindow);
    // Set only after both windows and their hooks exist.
    app.engine.viewsExist = 1;
    strip->move(160, 40);
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));

    const OpenSetResult r = OpenFisheyeSet(app.engine, app.settings,
                                           {dir + "/fish_0001.jpg", dir + "/fish_0002.jpg", dir + "/fish_0003.jpg"});
    ASSERT_TRUE(r.opened) << r.reason;
    FitStripZoom(app);
    // Activating the strip window makes it the active panel. QTRY_COMPARE polls until
    // app.activePanel matches or the timeout runs out, so the panel commands below reach the
    // strip's panel.
    QApplication::setActiveWindow(strip);
    QTRY_COMPARE(app.activePanel, kStripWindow);
    // A few adjustments, so that the panel shows values of its own.
    PanelCommand(app, kStripWindow, kPanelMultiplier3);
    PanelCommand(app, kStripWindow, kPanelSelectSorvi2);
    PanelCommand(app, kStripWindow, kPanelRight);  // three pixels
    PanelCommand(app, kStripWindow, kPanelHorzMore);
    PanelCommand(app, kStripWindow, kPanelClearLogic);  // on
    PanelTrackbar(app, kStripWindow, 600, kTrackPageLeft, 0);
    // Gives the adjustments 300 ms to repaint before the panel is grabbed.
    QTest::qWait(300);

    ToolsPanel* panel = app.windows[kStripWindow].toolsPanel;
    EXPECT_TRUE(panel->grab().save(folder + "/tools_panel.png"));
    // The whole screen is grabbed only when a primary screen exists, and the result of that save
    // is not checked.
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(folder + "/tools_screen.png");

    // RunOptionsDialog blocks in its own modal loop, so the grab is scheduled beforehand. After
    // 300 ms the timer takes the active modal widget, saves it and closes it, which lets
    // RunOptionsDialog return.
    QTimer::singleShot(300, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->grab().save(folder + "/options_dialog.png"));
        d->close();
    });
    RunOptionsDialog(app);
    // Engine events are pointed at SilentEvents before the deletes, so no event raised while the
    // windows are torn down goes to the listener installed earlier. The viewer is deleted before
    // the strip.
    app.engine.events = &SilentEvents();
    delete viewer;
    delete strip;
}

}  // namespace
}  // namespace rr
