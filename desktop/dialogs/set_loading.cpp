// Choosing a set: the fisheye set dialog run modally, at the entry previewed last.

#include "core/formats/decoded_picture.h"
#include "desktop/app.h"
#include "desktop/dialogs/set_dialog.h"

namespace rr {

std::optional<SetChoice> ChooseFisheyeSet(App& app) {
    FisheyeSetDialog dialog(app, app.windows[kMainWindow].window);
    dialog.automatic = 1;
    dialog.FillList();
    if (app.rememberedSelection > 0) {
        EmptyDecodedPicture(app.decoded);
        dialog.SelectEntry(app.rememberedSelection);
    } else {
        dialog.SelectEntry(1);
    }
    dialog.SelectionChange();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace rr
