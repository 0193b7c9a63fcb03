// reriradi-screenshots: takes pictures of the desktop program's windows and dialogs for a
// person to look at. Not a test: it is built with the program and run by tools/screenshots.sh
// under a virtual X display. The folder for the pictures comes from RERIRADI_SCREENSHOTS;
// each scene (main window, open dialogs, tools panel, views) is a case that checks its steps,
// and --gtest_filter picks scenes (for instance --gtest_filter='ViewScreenshots.*').
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    const QString folder = qEnvironmentVariable("RERIRADI_SCREENSHOTS");
    if (folder.isEmpty()) {
        std::fprintf(stderr, "%s: set RERIRADI_SCREENSHOTS to the folder for the pictures\n", argv[0]);
        return 2;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "%s: cannot create %s\n", argv[0], qPrintable(folder));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
