// The loading driver: runs the fisheye set dialog until the user opens a set or closes it,
// then takes the set's three pictures through the positioning and into their Sorvis.

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>

#include "core/engine/pipeline.h"
#include "core/formats/decoded_picture.h"
#include "desktop/dialogs/set_dialog.h"
#include "core/fisheye/set_naming.h"
#include "desktop/platform/sound.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/clear_working_images.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/windows/strip_window.h"

namespace rr {

namespace {

// The real name on disk when a file matches without regard to case, else the path itself.
std::string OnDisk(const std::string& path) {
    std::string real;
    return ResolveOnDisk(path, real) ? real : path;
}

}  // namespace

int32_t LoadSlot(App& app, const std::string& fileName, int32_t k) {
    UpdateAllWindows(app);
    const int32_t r = PositionFisheye(app, TrimmedSpaces(fileName), k);
    if (k == 1 && r == 0) return -1;
    // The slot's source square exists once the set's first picture prepared the working size.
    if (app.positioningDone == 1) LoadSorvi(app.engine, k);
    return 0;
}

int32_t LoadFisheyeSet(App& app) {
    QPointer<FisheyeSetDialog> dialog = new FisheyeSetDialog(app, app.windows[kMainWindow].window);
    app.setDialog = dialog;
    dialog->automatic = 1;
    dialog->FillList();
    if (app.rememberedSelection > 0) {
        EmptyDecodedPicture(app.decoded);
        dialog->SelectEntry(app.rememberedSelection);
    } else {
        dialog->SelectEntry(1);
    }
    dialog->SelectionChange();
    dialog->show();

    std::array<std::string, 3> pictures;
    for (;;) {
        app.exiting = 0;
        while (app.exiting == 0 && dialog) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!dialog || app.exiting == 1) {
            delete dialog;
            app.setDialog = nullptr;
            return 1;
        }
        // Open was pressed.
        const std::string name = dialog->SelectedText().toStdString();
        if (TrimmedSpaces(name).empty()) continue;
        const std::string& dir = app.settings.currentLoadDir;
        if (dialog->automatic == 1) {
            const std::string p = PathInFolder(dir, name);
            pictures = SetPictureNames(p);
            if (QWidget* main = app.windows[kMainWindow].window)
                main->setWindowTitle(QStringLiteral(" Sorvi ") + QString::fromStdString(p));
        } else {
            for (int32_t k = 0; k < 3; ++k)
                pictures[k] = PathInFolder(dir, TrimmedSpaces(dialog->names[k]->text().toStdString()));
        }
        break;
    }

    for (int32_t k = 0; k < 3; ++k) app.setFileNames[k] = OnDisk(pictures[k]);
    delete dialog;
    app.setDialog = nullptr;
    QCoreApplication::processEvents();
    app.engine.busy = 1;
    ClearWorkingImages(app);
    PlaySound(app, "cont");

    for (int32_t k = 1; k <= 3; ++k) {
        if (LoadSlot(app, app.setFileNames[k - 1], k) == -1) {
            UpdateAllWindows(app);
            return 1;
        }
    }
    PlaySound(app, "ok");
    app.engine.pendingKind = 0;
    app.engine.lastKind = 0;
    return -1;
}

}  // namespace rr
