#pragma once
// Saving the panorama and user settings files through the file dialogs.

#include <cstdint>

#include <QString>
#include <QStringList>

class QWidget;

namespace rr {

struct App;

/// The file dialog: mode 1 opens, mode 2 saves. `filters` are entries "Description (*.ext)".
/// Returns nonzero when the user confirmed a name; the name is left in `fileName`.
int32_t FileDialog(QWidget* owner, const QString& title, QString& fileName, const QString& initialDir,
                   const QStringList& filters, int32_t mode);

/// The Save command (settingsMode 0: the panorama as JPEG or BMP by the name's ending) and the
/// "&Save a user's INI file" command (settingsMode 1). Nothing happens before the views exist.
void SaveImage(App& app, const QString& initialDir, int32_t settingsMode);

/// The "&Load a user's INI file" command.
void LoadSettingsFile(App& app, const QString& initialDir);

/// Writes the panorama as a JPEG file at the configured quality (60 + 5 x jpegQuality) with
/// the busy flag set; plays OK. Returns the encoder's result (nonzero when written).
int32_t SaveJpeg(App& app, const QString& fileName);

/// The dispatcher's entries: the same commands with the live record's saveDir.
void SaveImage(App& app);
void SaveUserIniCommand(App& app);
void LoadUserIniCommand(App& app);

}  // namespace rr
