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

}  // namespace

int32_t PositionFisheye(App& app, const PixelImage& shown, const CircleDetection& detected, SquareWindow& window) {
    app.engine.busy = 1;
    QWidget* owner = app.windows[kMainWindow].window;
    PositioningDialog dialog(app, shown, detected, owner);
    // Below the main window and right of the tools panel: no caption is covered.
    PlaceFrameBelowOwner(&dialog, owner, QPoint(0, 0));
    dialog.exec();
    RepaintWindows(app);
    app.engine.busy = 0;
    app.positioningDone = 1;
    window = dialog.window;
    // The preview of the set dialog is not kept past the positioning.
    EmptyDecodedPicture(app.decoded);
    return dialog.result == 1 ? 1 : 0;
}

}  // namespace rr
