// Screenshots of the strip window and the viewer with a compiled sample set, for a person to
// look at.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <string>

#include "core/fisheye/open_set.h"
#include "core/settings/settings.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"
#include "tests/desktop/view_test_support.h"
#include "tools/screenshots/folder.h"

namespace rr {
namespace {

TEST(ViewScreenshots, StripAndViewerWithACompiledSample) {
    const QString folder = ShotFolder();
    const std::string dir = folder.toStdString() + "/sample";
    const std::string cmd = std::string(RERIRADI_CLI) + " sample --size 1200x900 '" + dir + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    App app;
    // The engine reads settings through this pointer, so it is set before the settings are loaded
    // and the windows made.
    app.engine.settings = &app.settings;
    LoadAtStartup(app.settings, dir);
    // The views follow the engine; the tools panels are not made.
    class ViewsListener : public EngineEvents {
    public:
        explicit ViewsListener(App& app) : app_(app) {}
        void EngineReset() override {
            ResetViewer(app_);
            app_.stripZoom = 1.0f;
        }
        void SizeChanged() override { BuildViewerTables(app_); }
        void PanoramaChanged() override { RepaintViews(app_); }
        void SelectionChanged() override { ShowSelectedValues(app_, kStripWindow); }

    private:
        // The listener holds the app by reference and is declared after it, so it is destroyed
        // first and never outlives the app.
        App& app_;
    } listener(app);
    // Installed before the windows are made and the set is opened, so the events from
    // OpenFisheyeSet reach it.
    app.engine.events = &listener;

    QWidget* strip = CreateStripWindow(app, nullptr);
    QWidget* viewer = CreateViewerWindow(app, nullptr);
    InstallWindowHook(app, kStripWindow);
    InstallWindowHook(app, kViewerWindow);
    app.engine.viewsExist = 1;
    strip->move(160, 40);
    strip->show();
    viewer->move(200, 520);
    viewer->show();
    // Only the strip is waited for; the viewer is grabbed after the 300 ms wait below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));

    const OpenSetResult r = OpenFisheyeSet(app.engine, app.settings,
                                           {dir + "/fish_0001.jpg", dir + "/fish_0002.jpg", dir + "/fish_0003.jpg"});
    ASSERT_TRUE(r.opened) << r.reason;
    FitStripZoom(app);
    // The selection and the viewer's yaw and pitch are assigned straight into the fields, so
    // RepaintViews is called by hand to show them.
    app.engine.selected = kSelectSorvi2;
    app.viewer.yaw = -60.0f;
    app.viewer.pitch = 10.0f;
    RepaintViews(app);
    QTest::qWait(300);

    EXPECT_TRUE(strip->grab().save(folder + "/strip_window.png"));
    EXPECT_TRUE(viewer->grab().save(folder + "/viewer_window.png"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(folder + "/screen.png");
    delete viewer;
    delete strip;
}

}  // namespace
}  // namespace rr
