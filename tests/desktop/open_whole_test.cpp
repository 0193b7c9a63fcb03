// A whole Open from the main window: the sample set through the set dialog and the
// positioning dialog to a compiled panorama in the strip window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>

#include "desktop/commands/dispatch.h"
#include "tests/desktop/open_fixtures.h"
#include "tests/desktop/shell_fixture.h"

namespace rr {
namespace {

TEST(WholeOpen, SampleSetBecomesAPanorama) {
    testing::ShellFixture shell;
    App& app = *shell.app;
    QTemporaryDir sample;
    QProcess cli;
    cli.start(RERIRADI_CLI, {"sample", sample.path()});
    ASSERT_TRUE(cli.waitForFinished(120000) && cli.exitCode() == 0) << "reriradi-cli sample failed";
    app.settings.currentLoadDir = (sample.path() + "/").toStdString();
    app.settings.live.autoLock = 1;

    auto answered = testing::AnswerOpen(app, 417);
    Dispatch(app, 402);
    *answered = true;

    EXPECT_EQ(app.engine.busy, 0);
    EXPECT_EQ(app.loading, 0);
    EXPECT_EQ(app.setDialog, nullptr);
    ASSERT_NE(app.windows[kStripWindow].window, nullptr);
    EXPECT_TRUE(app.mainWindow->windowTitle().startsWith(" Sorvi "));
    const QString size = app.mainWindow->Label(505)->text();
    EXPECT_TRUE(size.startsWith(" Size of fisheye:") && size.endsWith(" pixel")) << size.toStdString();
    const PixelImage& pano = app.engine.panorama;
    ASSERT_EQ(pano.width, 2 * app.engine.N);
    size_t lit = 0;
    for (int32_t y = 0; y < pano.height; y += 7)
        for (int32_t x = 0; x < pano.width; x += 7) lit += (pano.At(x, y) & 0xffffffu) != 0;
    EXPECT_GT(lit, size_t(pano.width / 7) * size_t(pano.height / 7) * 9 / 10) << "panorama mostly black";
    EXPECT_TRUE(shell.sounds.contains("cont"));
    EXPECT_TRUE(shell.sounds.contains("ok"));
}

}  // namespace
}  // namespace rr
