#include "desktop/commands/save_commands.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "core/formats/bmp_writer.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/project_commands.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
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
QString AskFileName(App& app, const QString& initialDir, const QStringList& filters, int32_t mode,
                    const QString& defaultSuffix = QString()) {
    if (!app.engine.viewsExist) return QString();
    StopViewerMotion(app);
    QString name;
    QWidget* owner = app.windows[kMainWindow].window;
    if (!FileDialog(owner, kSaveTitle, name, initialDir, filters, mode, defaultSuffix)) return QString();
    if (name.trimmed().isEmpty()) return QString();
    UpdateAllWindows(app);
    RepaintViews(app);
    return name;
}

QWidget* OwnerOf(App& app) { return app.windows[kMainWindow].window; }

// The ending of a name filter's first pattern: "Halvane Files (*.bmp)" gives "bmp".
QString FilterEnding(const QString& filter) {
    const int star = filter.indexOf(QLatin1String("*."));
    if (star < 0) return QString();
    QString ending;
    for (int i = star + 2; i < filter.size() && filter[i].isLetterOrNumber(); ++i) ending += filter[i];
    return ending;
}

const QString kNotSaved = QStringLiteral("The panorama was not saved.");

}  // namespace

int32_t FileDialog(QWidget* owner, const QString& title, QString& fileName, const QString& initialDir,
                   const QStringList& filters, int32_t mode, const QString& defaultSuffix) {
    QFileDialog dialog(owner, title, initialDir.isEmpty() ? QDir::currentPath() : initialDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(mode == 2 ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode == 2 ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without any ending gets the default one before the dialog asks whether to
    // replace an existing file, so the question names the file that will be written.
    dialog.setDefaultSuffix(defaultSuffix);
    // With a default ending, the type chosen in the dialog gives it: "*.bmp" chosen and "pano"
    // typed is pano.bmp.
    // (The dialog's own signal answers the person's choice only; its type list tells a
    // choice made in code as well.)
    if (!defaultSuffix.isEmpty()) {
        auto follow = [&dialog, defaultSuffix](const QString& f) {
            const QString ending = FilterEnding(f);
            dialog.setDefaultSuffix(ending.isEmpty() ? defaultSuffix : ending);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            QObject::connect(types, &QComboBox::currentTextChanged, &dialog, follow);
    }
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return 0;
    fileName = chosen.front();
    return 1;
}

int32_t SaveJpeg(App& app, const QString& fileName, std::string* error) {
    app.engine.busy = 1;
    const int32_t quality = 60 + 5 * app.settings.live.jpegQuality;
    const PixelImage& pano = app.engine.panorama;
    const std::string name = fileName.toLocal8Bit().toStdString();
    bool written = false;
    if (app.panoMetadata) {
        // Picture 1's missing camera data is no reason to stop a save: the panorama is written
        // with the 360 description alone.
        std::string warning;
        written = SavePanoramaJpeg(pano, name, quality, app.setFileNames[0], &warning, error);
    } else {
        written = SaveJpeg(pano, name, quality, error);
    }
    PlaySound(app, "ok");
    app.engine.busy = 0;
    return written ? 1 : 0;
}

void SaveImage(App& app, const QString& initialDir, int32_t settingsMode) {
    const QStringList filters = settingsMode == 0 ? QStringList{QStringLiteral("Halvane Files (*.jpg)"),
                                                                QStringLiteral("Halvane Files (*.bmp)")}
                                                  : QStringList{kIniFilter};
    QString name = AskFileName(app, initialDir, filters, 2, settingsMode == 0 ? QStringLiteral("jpg") : QString());
    if (name.isEmpty()) return;
    std::string error;
    if (settingsMode == 1) {
        const bool written = SaveUserSettings(app.settings, app.engine, name.toLocal8Bit().toStdString(), &error);
        PlaySound(app, "mouse");
        if (!written)
            ShowFailure(OwnerOf(app), QStringLiteral("The settings file was not saved."), name,
                        QString::fromLocal8Bit(error));
        return;
    }
    // A name without any ending is a JPEG.
    if (QFileInfo(name).suffix().isEmpty()) name += name.endsWith(QLatin1Char('.')) ? "jpg" : ".jpg";
    const QString ending = QFileInfo(name).suffix().toLower();
    bool written = false;
    if (ending == QStringLiteral("jpg") || ending == QStringLiteral("jpeg")) {
        written = SaveJpeg(app, name, &error) != 0;
    } else if (ending == QStringLiteral("bmp")) {
        written = SaveBmp(app.engine, name.toLocal8Bit().toStdString(), &error) != 0;
        PlaySound(app, "ok");
    } else {
        error = "the name must end in .jpg or .jpeg (a JPEG picture) or .bmp (a BMP picture)";
    }
    if (!written) ShowFailure(OwnerOf(app), kNotSaved, name, QString::fromLocal8Bit(error));
    if (written) NoteWorkSaved(app);
}

void LoadSettingsFile(App& app, const QString& initialDir) {
    const QString name = AskFileName(app, initialDir, QStringList{kIniFilter}, 1);
    if (name.isEmpty()) return;
    const bool loaded = LoadUserSettings(app.settings, name.toLocal8Bit().toStdString());
    // The seam width in use and the panels' seam lists follow the record (a damaged file has
    // just reset it to the defaults).
    UseSeamIndex(app, app.settings.live.seamIndex);
    if (loaded) {
        PlaySound(app, "mouse");
        return;
    }
    const QFileInfo file(name);
    const QString reason = file.isFile() && file.isReadable()
                               ? QStringLiteral(
                                     "it holds %1 bytes, a settings file 608; the default settings are "
                                     "now in use")
                                     .arg(file.size())
                               : QStringLiteral("the file cannot be read");
    ShowFailure(OwnerOf(app), QStringLiteral("The settings file was not loaded."), name, reason);
}

void SaveImage(App& app) { SaveImage(app, SaveDirOf(app), 0); }
void SaveUserIniCommand(App& app) { SaveImage(app, SaveDirOf(app), 1); }
void LoadUserIniCommand(App& app) { LoadSettingsFile(app, SaveDirOf(app)); }

}  // namespace rr
