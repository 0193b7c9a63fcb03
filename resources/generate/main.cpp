// Generates the desktop program's resources into the folder given as the only argument: the
// wave sounds, the program icon, the toolbar bitmaps, the cursors, the splash picture, and
// the button bitmaps of the tools panel (panel/) and the positioning dialog (positioning/).
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>

#include "bitmaps.h"
#include "pictures.h"
#include "waves.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir + "/panel", ec);
    std::filesystem::create_directories(dir + "/positioning", ec);
    const bool ok = WriteAllWaves(dir) && WriteAllPictures(dir) && WritePanelBitmaps(dir + "/panel") &&
                    WritePositioningBitmaps(dir + "/positioning");
    if (!ok) std::fprintf(stderr, "could not write the resources into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
