#include "desktop/commands/save_commands.h"

#include <QDir>
#include <QFileDialog>

#include "core/formats/bmp_writer.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "desktop/platform/sound.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "core/settings/settings.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

const QString kSaveTitle = QStringLiteral("Save HV frame");
const QString kIniFilter = QStringLiteral("Halvane User's INI Files (*.INI)");

QString SaveDirOf(const App& app) { return QString::fromLocal8Bit(FieldText(app.settings.live.saveDir)); }

// Steps shared by the save and load commands: nothing before the views exist, the viewer's
// motion stopped while the dialog is open, a confirmed non-blank name, windows brought up to
// date and the logo stamped. Returns the chosen name, or an empty text.
QString AskFileName(App& app, const QString& initialDir, const QStringList& filters, int32_t mode) {
    if (!app.engine.viewsExist) return QString();
    StopViewerMotion(app);
    QString name;
    QWidget* owner = app.windows[kMainWindow].window;
    if (!FileDialog(owner, kSaveTitle, name, initialDir, filters, mode)) return QString();
    if (name.trimmed().isEmpty()) return QString();
    UpdateAllWindows(app);
    RepaintViews(app);
    return name;
}

}  // namespace

int32_t FileDialog(QWidget* owner, const QString& title, QString& fileName, const QString& initialDir,
                   const QStringList& filters, int32_t mode) {
    QFileDialog dialog(owner, title, initialDir.isEmpty() ? QDir::currentPath() : initialDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(mode == 2 ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode == 2 ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // No extension of its own: the name's ending decides what is written.
    dialog.setDefaultSuffix(QString());
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return 0;
    fileName = chosen.front();
    return 1;
}

int32_t SaveJpeg(App& app, const QString& fileName) {
    app.engine.busy = 1;
    const int32_t quality = 60 + 5 * app.settings.live.jpegQuality;
    const PixelImage& pano = app.engine.panorama;
    int32_t result = 0;
    if (app.panoMetadata) {
        // Written or not, like the encoder's own entry point; picture 1's missing camera data is
        // no reason to stop a save.
        std::string warning;
        SavePanoramaJpeg(pano, fileName.toLocal8Bit().toStdString(), quality, app.setFileNames[0], &warning);
    } else {
        result = JPEGMAIN(fileName.toLocal8Bit().constData(), pano.pixels.data(), pano.width, pano.height, 32,
                          quality);
    }
    PlaySound(app, "ok");
    app.engine.busy = 0;
    return result;
}

void SaveImage(App& app, const QString& initialDir, int32_t settingsMode) {
    const QStringList filters = settingsMode == 0
                                    ? QStringList{QStringLiteral("Halvane Files (*.jpg)"),
                                                  QStringLiteral("Halvane Files (*.bmp)")}
                                    : QStringList{kIniFilter};
    const QString name = AskFileName(app, initialDir, filters, 2);
    if (name.isEmpty()) return;
    if (settingsMode == 1) {
        SaveUserSettings(app.settings, app.engine, name.toLocal8Bit().toStdString());
        PlaySound(app, "mouse");
        return;
    }
    const QString ending = name.toLower().right(4);
    if (ending == QStringLiteral(".jpg")) {
        SaveJpeg(app, name);
    } else if (ending == QStringLiteral(".bmp")) {
        SaveBmp(app.engine, name.toLocal8Bit().toStdString());
        PlaySound(app, "ok");
    }
    // Any other ending: nothing is saved and nothing is said.
}

void LoadSettingsFile(App& app, const QString& initialDir) {
    const QString name = AskFileName(app, initialDir, QStringList{kIniFilter}, 1);
    if (name.isEmpty()) return;
    if (LoadUserSettings(app.settings, name.toLocal8Bit().toStdString())) PlaySound(app, "mouse");
}

void SaveImage(App& app) { SaveImage(app, SaveDirOf(app), 0); }
void SaveUserIniCommand(App& app) { SaveImage(app, SaveDirOf(app), 1); }
void LoadUserIniCommand(App& app) { LoadSettingsFile(app, SaveDirOf(app)); }

}  // namespace rr
