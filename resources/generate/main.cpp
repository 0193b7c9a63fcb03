// Generates the shell's resources into the folder given as the only argument: the wave
// sounds, the program icon, the toolbar bitmaps, the cursors and the splash picture.
#include <QGuiApplication>

#include <cstdio>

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
    const bool ok = WriteAllWaves(dir) && WriteAllPictures(dir);
    if (!ok) std::fprintf(stderr, "could not write the resources into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
