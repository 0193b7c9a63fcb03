// Pictures of the tools panel and the options dialog for a person to look at. Runs only when
// RERIRADI_SCREENSHOTS names a folder (tools/screenshot-tools.sh sets it, under Xvfb).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "engine/pipeline.h"
#include "shell/gui/app.h"
#include "shell/gui/options_dialog.h"
#include "shell/gui/tools_panel.h"
#include "shell/gui/tools_panel_widget.h"

namespace rr {
namespace {

TEST(Screenshots, ToolsPanelAndOptionsDialog) {
    const QString dir = qEnvironmentVariable("RERIRADI_SCREENSHOTS");
    // Without the folder the test is skipped, so ordinary runs never open windows.
    if (dir.isEmpty()) GTEST_SKIP() << "RERIRADI_SCREENSHOTS not set";
    QDir().mkpath(dir);
    App app;
    // Points the engine at the app's settings record before any command runs.
    app.engine.settings = &app.settings;
    QWidget main, strip;
    main.resize(300, 40);
    strip.resize(400, 300);
    app.windows[kMainWindow].window = &main;
    app.windows[kStripWindow].window = &strip;
    InstallWindowHook(app, kMainWindow);
    InstallWindowHook(app, kStripWindow);
    app.engine.viewsExist = 1;
    // Routes the engine's label and slider updates into the panel, so the commands below show up
    // in the picture.
    app.engine.hooks.panelLabel = [&](int32_t id, const std::string& t) { SetPanelLabel(app, id, QString::fromStdString(t)); };
    app.engine.hooks.panelSlider = [&](int32_t id, int32_t v) { SetPanelSlider(app, id, v); };
    SetWorkingSize(app.engine, 64);
    PanelCommand(app, kStripWindow, 552);  // multiplier 3
    PanelCommand(app, kStripWindow, 4008);  // Clear Logic on
    ToolsPanel* panel = app.windows[kStripWindow].toolsPanel;
    panel->show();
    // Lets the event loop lay out and paint the shown panel before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(panel->grab().save(dir + "/tools_panel.png"));

    SetFieldText(app.settings.live.loadDir, "/home/user/fisheyes/");
    SetFieldText(app.settings.live.saveDir, "/home/user/panoramas/");
    // Queued before the modal dialog opens: the timer fires inside the dialog's own event loop,
    // grabs it and closes it, which lets RunOptionsDialog return; a failed ASSERT here only leaves
    // the lambda.
    QTimer::singleShot(300, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->grab().save(dir + "/options_dialog.png"));
        d->close();
    });
    RunOptionsDialog(app);
    // The test deletes the panels made for its windows while main and strip still exist.
    delete app.windows[kStripWindow].toolsPanel;
    delete app.windows[kMainWindow].toolsPanel;
}

}  // namespace
}  // namespace rr
