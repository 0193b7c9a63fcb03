// PositionFisheye: decoding a slot picture, the positioning of the set's first picture, and
// the cut-out of the source square.

#include <array>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "core/image/numerics.h"
#include "core/engine/pipeline.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "core/fisheye/set_naming.h"
#include "desktop/app.h"
#include "desktop/windows/main_window.h"
#include "core/fisheye/cutout.h"
#include "core/fisheye/detect.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/windows/strip_window.h"

namespace rr {
namespace {

// Decodes the file into the decoded picture; false (picture left as it was, or a TIFF whose
// rows could not all be read) when it cannot be decoded.
bool DecodeFile(App& app, const std::string& name, const std::string& real) {
    if (IsTifName(name)) return DecodeTif(app.decoded, real) == 1;
    std::vector<uint8_t> bytes;
    return ReadWholeFile(real, bytes) && DecodePicture(app.decoded, bytes);
}

void SetMainSizeLabel(App& app, const QString& text) {
    if (app.mainWindow == nullptr) return;
    if (QLabel* label = app.mainWindow->Label(505)) label->setText(text);
}

void RepaintWindows(App& app) {
    for (int i = kMainWindow; i <= kViewerWindow; ++i)
        if (QWidget* w = app.windows[i].window) w->update();
}

// Shows the positioning dialog and pumps events until it ends; the clock label is written
// every hundredth pass. Returns the dialog's result (1 STOP, -1 close command).
int32_t RunPositioningDialog(App& app) {
    QPointer<PositioningDialog> dialog = new PositioningDialog(app, app.windows[kMainWindow].window);
    dialog->show();
    QTimer pulse;  // keeps the loop passing about a hundred times a second
    pulse.start(10);
    int32_t passes = 0;
    while (dialog && dialog->result == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (++passes % 100 == 0 && dialog) dialog->WriteClock();
    }
    const int32_t result = dialog ? dialog->result : -1;
    delete dialog;
    RepaintWindows(app);
    return result;
}

}  // namespace

int32_t PositionFisheye(App& app, const std::string& fileName, int32_t slot) {
    (void)slot;
    const bool first = app.positioningDone == 0;
    // The set's first picture must size the working images; without it the set is given up.
    const int32_t cannot = first ? 0 : 1;
    const std::string name = TrimmedSpaces(fileName);
    std::string real;
    if (name.empty() || !ResolveOnDisk(name, real)) return cannot;

    CircleDetection detection;
    bool detected = false;
    if (first) {
        std::array<std::string, 3> files;
        for (int32_t k = 0; k < 3; ++k) {
            std::string onDisk;
            files[k] = ResolveOnDisk(app.setFileNames[k], onDisk) ? onDisk : app.setFileNames[k];
        }
        std::string badFile, reason;
        detected = DetectFisheyeCircleInFiles(files, app.settings.live.fisheyeMode, detection, badFile, reason);
    }

    if (!DecodeFile(app, name, real)) return cannot;
    const int32_t W = app.decoded.image.width, H = app.decoded.image.height;
    if (first) {
        if (H < 2) return cannot;
        SetWorkingSize(app.engine, H);
        SetMainSizeLabel(app, QStringLiteral(" Size of fisheye:") + QString::number(W) + QStringLiteral(" x ") +
                                  QString::number(H) + QStringLiteral(" pixel"));
        FitStripZoom(app);
    }
    if (app.settings.live.fisheyeMode == 1) TurnQuarter(app.decoded);

    int32_t result = 1;
    if (first) {
        if (detected) {
            app.detectedX = detection.cx;
            app.detectedY = detection.cy;
            app.detectedZoom = detection.zoom;
        } else {
            // A set whose pictures cannot all be read: the window follows the picture centre.
            app.detectedX = nint(app.decoded.image.width / 2.0);
            app.detectedY = nint(app.decoded.image.height / 2.0);
            app.detectedZoom = 1.0f;
        }
        result = RunPositioningDialog(app);
    }
    app.positioningDone = 1;

    // The picture is already turned: it is read as it stands. A later picture of another size
    // is cut with the first picture's window and side; nothing outside it is read.
    const int32_t N = app.engine.N;
    CutFisheyeSquare(app.decoded.image, kFisheyeLandscape, SquareWindow{app.shiftX, app.shiftY}, N,
                     app.engine.source);
    // The decoded picture becomes the N x N square (zero rows after it).
    PixelImage& pic = app.decoded.image;
    pic.Allocate(N, N, 2);
    std::copy(app.engine.source.pixels.begin(), app.engine.source.pixels.begin() + size_t(N) * size_t(N),
              pic.pixels.begin());
    if (QWidget* main = app.windows[kMainWindow].window) main->update();
    return result == -1 ? 0 : 1;
}

}  // namespace rr
