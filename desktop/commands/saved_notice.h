#pragma once
// The notice a finished save leaves in the main window: " Saved NAME" in the progress bar's
// place until the next operation draws its progress there.

#include <QString>

namespace rr {

struct App;

/// Shows " Saved " and the file's name in the main window.
void ShowSavedNotice(App& app, const QString& file);

}  // namespace rr
