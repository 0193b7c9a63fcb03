#pragma once
// Saving the panorama and user settings files through the file dialogs.

#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

namespace rr {

struct App;

/// The file dialog: mode 1 opens, mode 2 saves. `filters` are entries "Description (*.ext)".
/// `defaultSuffix` (without the dot) is added to a name typed without any ending.
/// Returns nonzero when the user confirmed a name; the name is left in `fileName`.
int32_t FileDialog(QWidget* owner, const QString& title, QString& fileName, const QString& initialDir,
                   const QStringList& filters, int32_t mode, const QString& defaultSuffix = QString());

/// The Save command (settingsMode 0: the panorama as JPEG, BMP or 16-bit TIFF by the name's
/// ending; a name without any ending gets ".jpg"; the fine render when FineRenderPossible, else
/// the engine's own panorama) and the "&Save a user's INI file" command (settingsMode 1).
/// Nothing happens before the views exist. A file that cannot be written, or a name with another
/// ending, is told in the failure box; nothing else changes.
void SaveImage(App& app, const QString& initialDir, int32_t settingsMode);

/// The "&Load a user's INI file" command. A record loaded brings the camera values of the
/// ".CAM" file beside it (none there: the ideal lens); the save writes them there when they say
/// more than the record or the file exists.
void LoadSettingsFile(App& app, const QString& initialDir);

/// Writes the panorama as a JPEG file at the configured quality (60 + 5 x jpegQuality) with
/// the busy flag set; plays OK. Returns 1 when written, else 0 with the reason in `error`.
int32_t SaveJpeg(App& app, const QString& fileName, std::string* error = nullptr);

/// Whether Save writes the fine render: the open set's decoded pictures are at hand and the
/// exact engine panorama was not asked for.
bool FineRenderPossible(const App& app);

/// Writes the fine render of the engine's values (RenderValuesOf) at the chosen width, with
/// the logo band and, in a JPEG, the metadata as SaveJpeg writes them; the type by the name's
/// ending (.jpg, .bmp, .tif 16 bits). Renders on a worker thread, its progress in the main
/// window's progress bar with Cancel (and Esc). Returns 1 when written (plays OK), 0 with the
/// reason in `error`, -1 when cancelled (nothing written; the progress bar says so).
int32_t SaveFineRender(App& app, const QString& fileName, std::string* error = nullptr);

/// The dispatcher's entries: the same commands with the live record's saveDir.
void SaveImage(App& app);
void SaveUserIniCommand(App& app);
void LoadUserIniCommand(App& app);

}  // namespace rr
