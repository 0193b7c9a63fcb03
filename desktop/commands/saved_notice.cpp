#include "desktop/commands/saved_notice.h"

#include <QFileInfo>

#include "desktop/app.h"
#include "desktop/windows/main_window.h"

namespace rr {

void ShowSavedNotice(App& app, const QString& file) {
    MainWindow* main = app.mainWindow;
    if (main == nullptr) return;
    main->SetProgressLabel({0, 128, 0}, {255, 255, 255}, QStringLiteral(" Saved ") + QFileInfo(file).fileName());
    main->SetProgressWidth(112);  // the whole width of the progress bar's frame
}

}  // namespace rr
