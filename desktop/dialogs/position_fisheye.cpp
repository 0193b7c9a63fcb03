// The positioning of a set's first picture: the positioning dialog over the picture as shown,
// run until STOP or its close command.

#include "core/formats/decoded_picture.h"
#include "desktop/app.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/platform/window_layout.h"

namespace rr {
namespace {

void RepaintWindows(App& app) {
    for (int i = kMainWindow; i <= kViewerWindow; ++i)
        if (QWidget* w = app.windows[i].window) w->update();
}

// Shows the positioning dialog modally until STOP or its close command. Returns the dialog's
// result (1 STOP, -1 close command).
int32_t RunPositioningDialog(App& app) {
    QWidget* owner = app.windows[kMainWindow].window;
    PositioningDialog dialog(app, owner);
    // Below the main window and right of the tools panel: no caption is covered.
    PlaceFrameBelowOwner(&dialog, owner, QPoint(0, 0));
    dialog.exec();
    const int32_t result = dialog.result == 1 ? 1 : -1;
    RepaintWindows(app);
    return result;
}

}  // namespace

int32_t PositionFisheye(App& app, const PixelImage& shown, const CircleDetection& detected, SquareWindow& window) {
    // The dialog shows the decoded picture and reads the detection from the app.
    app.decoded.image = shown;
    app.detectedX = detected.cx;
    app.detectedY = detected.cy;
    app.detectedZoom = detected.zoom;
    app.shiftX = window.shiftX;
    app.shiftY = window.shiftY;
    app.engine.busy = 1;
    const int32_t result = RunPositioningDialog(app);
    app.engine.busy = 0;
    app.positioningDone = 1;
    window = SquareWindow{app.shiftX, app.shiftY};
    EmptyDecodedPicture(app.decoded);
    return result == -1 ? 0 : 1;
}

}  // namespace rr
