// The set dialog's loop: runs the fisheye set dialog until the user opens a set or closes it.

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>

#include "core/fisheye/set_naming.h"
#include "core/formats/decoded_picture.h"
#include "desktop/app.h"
#include "desktop/dialogs/set_dialog.h"

namespace rr {

bool ChooseFisheyeSet(App& app, std::array<std::string, 3>& pictures, std::string& setName) {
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

    setName.clear();
    for (;;) {
        app.exiting = 0;
        while (app.exiting == 0 && dialog) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!dialog || app.exiting == 1) {
            delete dialog;
            app.setDialog = nullptr;
            return false;
        }
        // Open was pressed.
        const std::string name = dialog->SelectedText().toStdString();
        if (TrimmedSpaces(name).empty()) continue;
        const std::string& dir = app.settings.currentLoadDir;
        if (dialog->automatic == 1) {
            setName = PathInFolder(dir, name);
            pictures = SetPictureNames(setName);
        } else {
            for (int32_t k = 0; k < 3; ++k)
                pictures[k] = PathInFolder(dir, TrimmedSpaces(dialog->names[k]->text().toStdString()));
        }
        break;
    }
    for (std::string& p : pictures) p = TrimmedSpaces(p);
    delete dialog;
    app.setDialog = nullptr;
    return true;
}

}  // namespace rr
