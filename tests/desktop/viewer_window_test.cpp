// The viewer window on the offscreen platform: creation, rendering a flat panorama, keys,
// the tools panel's motion commands with the timer, the busy flag and the close box.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"
#include "tests/desktop/view_test_support.h"

namespace rr {
namespace {

using testing::MakeAppWithPanorama;
using testing::SendMouse;

/// The viewer of an App with a flat grey panorama of side 240, reset and with its tables.
struct ViewerFixture {
    std::unique_ptr<App> app = MakeAppWithPanorama(240);
    ViewerWindow* viewer = nullptr;
    ViewerFixture() {
        viewer = static_cast<ViewerWindow*>(CreateViewerWindow(*app, nullptr));
        ResetViewer(*app);
        BuildViewerTables(*app);
    }
    ~ViewerFixture() { delete viewer; }
    ViewerState& v() { return app->viewer; }
};

TEST(ViewerWindow, CreatedHiddenWithThePictureAsClientArea) {
    ViewerFixture f;
    EXPECT_FALSE(f.viewer->isVisible());
    EXPECT_EQ(f.viewer->windowTitle(), QStringLiteral("[360] panoramic viewer"));
    EXPECT_EQ(f.viewer->size(), QSize(400, 300));
    EXPECT_EQ(f.app->windows[kViewerWindow].window, f.viewer);
    EXPECT_EQ(f.v().fov, 65.0f);
    EXPECT_EQ(f.v().yaw, -90.0f);
    // The picture size follows the viewer size the commands set.
    f.app->viewerWidth = 640;
    f.app->viewerHeight = 480;
    f.viewer->setFixedSize(640, 480);  // as the viewer size command does
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    QCoreApplication::processEvents();
    RepaintViewer(*f.app);
    EXPECT_EQ(f.v().width, 640);
    EXPECT_EQ(f.v().x0, -319);
}

TEST(ViewerWindow, FlatGreyPanoramaShowsAs99) {
    ViewerFixture f;
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    const QImage shot = f.viewer->grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(99, 99, 99));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(99, 99, 99));
    EXPECT_EQ(shot.pixelColor(399, 299), QColor(99, 99, 99));
}

TEST(ViewerWindow, KeysTurnAndZoomTheView) {
    ViewerFixture f;
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    QTest::keyPress(f.viewer, Qt::Key_Left);
    EXPECT_EQ(f.v().moving, 1);
    EXPECT_FLOAT_EQ(f.v().yaw, -90.75f);  // 0.05 degree per pixel, 15 pixels left
    QTest::keyRelease(f.viewer, Qt::Key_Left);
    EXPECT_EQ(f.v().moving, 0);
    QTest::keyPress(f.viewer, Qt::Key_Shift);
    EXPECT_EQ(f.v().zoomIn, 1);
    EXPECT_LT(f.v().fov, 65.0f);
    QTest::keyRelease(f.viewer, Qt::Key_Shift);
    EXPECT_EQ(f.v().zoomIn, 0);
    const float fov = f.v().fov;
    QTest::keyPress(f.viewer, Qt::Key_A);
    EXPECT_EQ(f.v().fov, fov);
}

// X11 does not repeat a held Shift or Ctrl: the window repeats it every 80 ms until the key
// is released, so holding it zooms on and on; released, the view stays. The window is of
// fixed size, its client area the picture.
TEST(ViewerWindow, HeldShiftZoomsUntilReleasedInAFixedWindow) {
    ViewerFixture f;
    EXPECT_EQ(f.viewer->minimumSize(), QSize(400, 300));
    EXPECT_EQ(f.viewer->maximumSize(), QSize(400, 300));
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    QTest::keyPress(f.viewer, Qt::Key_Shift);
    EXPECT_TRUE(f.viewer->HeldKeyTimer()->isActive());
    EXPECT_EQ(f.viewer->HeldKeyTimer()->interval(), 80);
    QTest::qWait(600);
    EXPECT_LT(f.v().fov, 65.0f / (1.02f * 1.02f * 1.02f));  // several steps, not one
    QTest::keyRelease(f.viewer, Qt::Key_Shift);
    EXPECT_FALSE(f.viewer->HeldKeyTimer()->isActive());
    const float held = f.v().fov;
    QTest::qWait(300);
    EXPECT_EQ(f.v().fov, held);
    // Ctrl zooms out the same way.
    QTest::keyPress(f.viewer, Qt::Key_Control);
    QTest::qWait(600);
    QTest::keyRelease(f.viewer, Qt::Key_Control);
    EXPECT_GT(f.v().fov, held * 1.02f * 1.02f * 1.02f);
}

TEST(ViewerWindow, ZoomStepsWriteTheLabelOfTheViewersPanel) {
    ViewerFixture f;
    InstallWindowHook(*f.app, kViewerWindow);
    QLabel* label = f.app->windows[kViewerWindow].toolsPanel->Label(kLabelZoom);
    ASSERT_NE(label, nullptr);
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    QTest::keyPress(f.viewer, Qt::Key_Shift);
    for (int k = 0; k < 60; ++k) f.viewer->repaint();
    EXPECT_NEAR(f.v().fov, 24.63f, 0.005f);
    EXPECT_EQ(f.v().zoomIn, 0);
    EXPECT_EQ(label->text(), QStringLiteral("0.35"));
    QTest::keyRelease(f.viewer, Qt::Key_Shift);
    delete f.app->windows[kViewerWindow].toolsPanel;
}

TEST(ViewerWindow, BusyFlagIgnoresInputButNotPainting) {
    ViewerFixture f;
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    f.app->engine.busy = 1;
    QTest::keyPress(f.viewer, Qt::Key_Right);
    SendMouse(f.viewer, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.v().moving, 0);
    EXPECT_EQ(f.v().press, kPressUp);
    SetViewerMotion(*f.app, kViewRight);
    StartViewerTimer(*f.app);
    QTest::qWait(300);
    EXPECT_EQ(f.v().yaw, -90.0f);
    EXPECT_EQ(f.v().ticks, 0);
    f.app->engine.busy = 0;
    f.viewer->repaint();
    EXPECT_EQ(f.viewer->grab().toImage().pixelColor(200, 150), QColor(99, 99, 99));
    StopViewerTimer(*f.app);
}

TEST(ViewerWindow, PanelCommandRunsOnTheTimerUntilStopped) {
    ViewerFixture f;
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    SetViewerMotion(*f.app, kViewRight);
    StartViewerTimer(*f.app);
    EXPECT_EQ(f.viewer->Timer()->interval(), 80);
    QTest::qWait(400);
    EXPECT_GT(f.v().yaw, -90.0f);
    EXPECT_GT(f.v().ticks, 0);
    StopViewerMotion(*f.app);
    EXPECT_EQ(f.v().command, kViewNone);
    EXPECT_EQ(f.v().moving, 0);
    const float yaw = f.v().yaw;
    QTest::qWait(200);
    EXPECT_EQ(f.v().yaw, yaw);
    StopViewerTimer(*f.app);
    EXPECT_FALSE(f.viewer->Timer()->isActive());
}

// Escape does nothing; the close box hides the viewer (the window and its state stay) and
// the tools panel's viewer button shows it again.
TEST(ViewerWindow, CloseBoxHidesTheViewerAndThePanelShowsItAgain) {
    ViewerFixture f;
    QWidget* strip = CreateStripWindow(*f.app, nullptr);
    strip->show();
    f.viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.viewer));
    QTest::keyClick(f.viewer, Qt::Key_Escape);
    EXPECT_TRUE(f.viewer->isVisible());
    f.v().yaw = 12.0f;
    f.viewer->close();
    EXPECT_FALSE(f.viewer->isVisible());
    EXPECT_EQ(f.app->windows[kViewerWindow].window, f.viewer);
    f.app->engine.viewsExist = 1;
    PanelCommand(*f.app, kViewerWindow, kPanelFocusViewer);
    EXPECT_TRUE(f.viewer->isVisible());
    EXPECT_EQ(f.v().yaw, 12.0f);
    delete strip;
    f.app->stripWindow = nullptr;
}

}  // namespace
}  // namespace rr
