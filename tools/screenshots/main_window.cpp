// Pictures of the main window and two of its menus, for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include "desktop/windows/main_window.h"
#include "tests/desktop/shell_fixture.h"
#include "tools/screenshots/folder.h"

namespace rr {
namespace {

TEST(Screenshots, MainWindow) {
    testing::ShellFixture f;
    QTest::qWait(300);
    EXPECT_TRUE(f.window->grab().save(ShotFolder() + "/main_window.png"));
    // the Modes menu open, to see the grayed popup and the check marks
    QMenu* modes = f.window->Menu(Popup::Modes);
    modes->popup(f.window->mapToGlobal(QPoint(40, 20)));
    QTest::qWait(200);
    EXPECT_TRUE(modes->grab().save(ShotFolder() + "/main_window_modes_menu.png"));
    modes->close();
    QMenu* options = f.window->Menu(Popup::Options);
    options->popup(f.window->mapToGlobal(QPoint(120, 20)));
    QTest::qWait(200);
    EXPECT_TRUE(options->grab().save(ShotFolder() + "/main_window_options_menu.png"));
    options->close();
}

}  // namespace
}  // namespace rr
