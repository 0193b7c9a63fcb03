// Pictures of the windows for a person to look at: written only when RERIRADI_SCREENSHOT_DIR
// names a folder (tools/screenshots.sh runs these under Xvfb); skipped otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include "desktop/windows/main_window.h"
#include "shell_fixture.h"

namespace rr {
namespace {

QString ShotDir() { return qEnvironmentVariable("RERIRADI_SCREENSHOT_DIR"); }

TEST(Screenshots, MainWindow) {
    if (ShotDir().isEmpty()) GTEST_SKIP() << "RERIRADI_SCREENSHOT_DIR not set";
    QDir().mkpath(ShotDir());
    testing::ShellFixture f;
    QTest::qWait(300);
    EXPECT_TRUE(f.window->grab().save(ShotDir() + "/main_window.png"));
    // the Modes menu open, to see the grayed popup and the check marks
    QMenu* modes = f.window->Menu(Popup::Modes);
    modes->popup(f.window->mapToGlobal(QPoint(40, 20)));
    QTest::qWait(200);
    EXPECT_TRUE(modes->grab().save(ShotDir() + "/main_window_modes_menu.png"));
    modes->close();
    QMenu* options = f.window->Menu(Popup::Options);
    options->popup(f.window->mapToGlobal(QPoint(120, 20)));
    QTest::qWait(200);
    EXPECT_TRUE(options->grab().save(ShotDir() + "/main_window_options_menu.png"));
    options->close();
}

}  // namespace
}  // namespace rr
