// Pictures of the set dialog and the positioning dialog, for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/engine/pipeline.h"
#include "core/fisheye/detect.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/dialogs/set_dialog.h"
#include "tests/desktop/open_fixtures.h"
#include "tools/screenshots/folder.h"

namespace rr {
namespace {

// Pumps the event loop twenty times with a 20 ms wait each time, about 400 ms in all, so that
// layout, queued paints and timers have run before a dialog is grabbed.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

TEST(OpenScreenshots, SetAndPositioningDialogs) {
    const QString out = ShotFolder();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess cli;
    // Asks the command-line tool to write its sample set into the temporary folder. If it fails,
    // or has not finished within 120 s, three synthetic disc pictures of 1200 x 900 are written
    // there instead.
    cli.start(RERIRADI_CLI, {"sample", dir.path()});
    const bool sample = cli.waitForFinished(120000) && cli.exitCode() == 0;
    if (!sample) {
        for (const char* n : {"img_0041.jpg", "img_0042.jpg", "img_0043.jpg"}) {
            ASSERT_TRUE(testing::WriteDiscPicture(dir.filePath(n), 1200, 900));
        }
    }

    auto app = std::make_unique<App>();
    testing::PointAppAt(*app, dir.path());
    // The engine reads settings through this pointer, so it is set before any dialog touches the
    // engine.
    app->engine.settings = &app->settings;
    {
        // The braces scope this dialog, so it is destroyed before the second set dialog is built
        // below.
        FisheyeSetDialog d(*app, nullptr);
        d.FillList();
        // Chooses the second entry and runs the selection handler, so the saved picture shows a
        // selected entry and not just a bare list.
        d.SelectEntry(1);
        d.SelectionChange();
        d.show();
        Settle();
        EXPECT_TRUE(d.grab().save(out + "/set_dialog.png"));
    }

    // The positioning dialog over the first listed picture, in both modes.
    FisheyeSetDialog lister(*app, nullptr);
    lister.FillList();
    // The loop below reads items 0, 1 and 2, so a list of fewer than three files ends the test
    // here.
    ASSERT_GE(lister.list->count(), 3);
    const std::string first = PathInFolder(app->settings.currentLoadDir, lister.list->item(0)->text().toStdString());
    // Mode 2 is saved as the landscape shot and mode 1 as the portrait shot. The picture is read
    // and decoded again on each pass, so the quarter turn applied for mode 1 starts from the
    // unturned picture.
    for (int mode : {2, 1}) {
        app->settings.live.fisheyeMode = mode;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(first, bytes));
        ASSERT_TRUE(DecodePicture(app->decoded, bytes));
        // The working size is taken from the decoded height before any quarter turn.
        SetWorkingSize(app->engine, app->decoded.image.height);
        if (mode == 1) TurnQuarter(app->decoded);
        std::array<std::string, 3> files;
        for (int k = 0; k < 3; ++k)
            files[k] = PathInFolder(app->settings.currentLoadDir, lister.list->item(k)->text().toStdString());
        CircleDetection found;
        std::string badFile, reason;
        ASSERT_TRUE(DetectFisheyeCircleInFiles(files, mode, found, badFile, reason)) << badFile << ": " << reason;
        // Auto lock is switched on before the dialog is constructed, so the dialog starts with it
        // on.
        app->settings.live.autoLock = 1;
        PositioningDialog d(*app, app->decoded.image, found, nullptr);
        d.show();
        Settle();
        EXPECT_TRUE(d.grab().save(out + (mode == 2 ? "/positioning_landscape.png" : "/positioning_portrait.png")));
    }
}

}  // namespace
}  // namespace rr
