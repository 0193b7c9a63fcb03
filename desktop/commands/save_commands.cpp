#include "desktop/commands/save_commands.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <new>

#include "core/engine/placement.h"
#include "core/engine/save_bmp.h"
#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "core/formats/panorama_file.h"
#include "core/render/render_file.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/project_commands.h"
#include "desktop/commands/running_operation.h"
#include "desktop/commands/saved_notice.h"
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
    // The panorama finished for saving: the logo's band over its bottom rows.
    StampLogo(app.engine, app.logo);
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

bool FineRenderPossible(const App& app) {
    if (app.saveExact || app.setFrame.N <= 0 || app.setFrame.N != app.engine.N) return false;
    for (const DecodedPicture& p : app.setPictures)
        if (p.image.Empty()) return false;
    return true;
}

int32_t SaveFineRender(App& app, const QString& fileName, std::string* error) {
    RenderFileRequest request;
    request.source.frame = app.setFrame;
    for (size_t k = 0; k < 3; ++k) request.source.pictures[k] = &app.setPictures[k].image;
    request.values = RenderValuesOf(app.engine);
    request.width = app.saveWidth;
    request.logo = &app.logo;
    request.path = fileName.toLocal8Bit().toStdString();
    request.file.jpegQuality = 60 + 5 * app.settings.live.jpegQuality;
    // Picture 1's missing camera data is no reason to stop a save (as in SaveJpeg).
    if (app.panoMetadata) request.file.metadataShot = &app.setFileNames[0];
    RenderFileOutcome out;
    app.engine.busy = 1;
    bool cancelled = false;
    {
        RunningOperation render(app, QStringLiteral(" Rendering ") + QFileInfo(fileName).fileName());
        try {
            render.RunOnWorker([&](Progress& progress) { out = RenderPanoramaToFile(request, progress); });
        } catch (const std::bad_alloc&) {
            out = RenderFileOutcome{};
            out.reason = "the panorama is too large for the memory of this machine";
        }
        // A file written just as Cancel was pressed stays: the save is done.
        cancelled = !out.ok && (out.cancelled || render.StopRequested());
        if (cancelled) render.ConcludeCancelled(QStringLiteral("Save"));
    }
    app.engine.busy = 0;
    if (out.ok) {
        PlaySound(app, "ok");
        return 1;
    }
    if (cancelled) return -1;
    if (error) *error = out.reason;
    return 0;
}

void SaveImage(App& app, const QString& initialDir, int32_t settingsMode) {
    const QStringList filters =
        settingsMode == 0 ? QStringList{QStringLiteral("Halvane Files (*.jpg)"),
                                        QStringLiteral("Halvane Files (*.bmp)"), QStringLiteral("16-bit TIFF (*.tif)")}
                          : QStringList{kIniFilter};
    QString name = AskFileName(app, initialDir, filters, 2, settingsMode == 0 ? QStringLiteral("jpg") : QString());
    if (name.isEmpty()) return;
    std::string error;
    if (settingsMode == 1) {
        const std::string path = name.toLocal8Bit().toStdString();
        const bool written = SaveUserSettings(app.settings, app.engine, path, &error);
        PlaySound(app, "mouse");
        if (!written) {
            ShowFailure(OwnerOf(app), QStringLiteral("The settings file was not saved."), name,
                        QString::fromLocal8Bit(error));
            return;
        }
        // The camera values beside it (name.CAM), as beside HV_ST.INI.
        const std::string camera = CameraFilePathFor(path);
        if (!app.settings.camera.Neutral() || QFileInfo::exists(QString::fromLocal8Bit(camera)))
            if (!WriteCameraFile(app.settings.camera, camera, &error))
                ShowFailure(OwnerOf(app), QStringLiteral("The camera values were not saved."),
                            QString::fromLocal8Bit(camera), QString::fromLocal8Bit(error));
        return;
    }
    // A name without any ending is a JPEG.
    if (QFileInfo(name).suffix().isEmpty()) name += name.endsWith(QLatin1Char('.')) ? "jpg" : ".jpg";
    const QString ending = QFileInfo(name).suffix().toLower();
    // The set's own pictures are never written over, under whatever name.
    if (const std::string refusal = OutputRefusal(name.toLocal8Bit().toStdString(),
                                                  {app.setFileNames[0], app.setFileNames[1], app.setFileNames[2]});
        !refusal.empty()) {
        // "is one of the inputs" reads as a sentence of its own in the box.
        const std::string reason = refusal.rfind("is ", 0) == 0 ? "it " + refusal : refusal;
        ShowFailure(OwnerOf(app), kNotSaved, name, QString::fromLocal8Bit(reason));
        return;
    }
    bool written = false;
    const bool jpeg = ending == QStringLiteral("jpg") || ending == QStringLiteral("jpeg");
    const bool tiff = ending == QStringLiteral("tif") || ending == QStringLiteral("tiff");
    if ((jpeg || tiff || ending == QStringLiteral("bmp")) && FineRenderPossible(app)) {
        const int32_t r = SaveFineRender(app, name, &error);
        if (r < 0) return;  // cancelled: nothing written, said in the progress bar
        written = r == 1;
    } else if (jpeg) {
        written = SaveJpeg(app, name, &error) != 0;
    } else if (ending == QStringLiteral("bmp")) {
        written = SaveBmp(app.engine, name.toLocal8Bit().toStdString(), &error) != 0;
        PlaySound(app, "ok");
    } else if (tiff) {
        PanoramaFileOptions options;
        written = WritePanoramaFile(app.engine.panorama, name.toLocal8Bit().toStdString(), options, error);
        PlaySound(app, "ok");
    } else {
        error = "the name must end in .jpg or .jpeg (a JPEG picture), .bmp (a BMP picture) or .tif (a 16-bit TIFF)";
    }
    if (!written) ShowFailure(OwnerOf(app), kNotSaved, name, QString::fromLocal8Bit(error));
    if (written) {
        ShowSavedNotice(app, name);
        NoteWorkSaved(app);
    }
}

void LoadSettingsFile(App& app, const QString& initialDir) {
    const QString name = AskFileName(app, initialDir, QStringList{kIniFilter}, 1);
    if (name.isEmpty()) return;
    const bool loaded = LoadUserSettings(app.settings, name.toLocal8Bit().toStdString());
    if (loaded) {
        // The camera values beside the record (name.CAM); none there: the ideal lens.
        const std::string camera = CameraFilePathFor(name.toLocal8Bit().toStdString());
        std::string error;
        if (!ReadCameraFile(camera, app.settings.camera, error)) {
            app.settings.camera = CameraValues{};
            ShowFailure(OwnerOf(app), QStringLiteral("The camera values were not loaded; the ideal lens is in use."),
                        QString::fromLocal8Bit(camera), QString::fromStdString(error));
        }
    }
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
