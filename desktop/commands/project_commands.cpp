/*
 * Tracks whether the panorama differs from what was last saved or opened, by comparing a
 * fingerprint of the engine and logo with the one kept in the App, and saves and opens project
 * files. Saving first runs the deferred recompile and stamps the logo. It then writes picture
 * names, frame, engine, settings and logo, and records the path and fingerprint only when the
 * write succeeds. Opening reads the file and all three pictures and checks picture 1's size before
 * the App's names, frame and pictures are replaced, so a failure leaves the work in hand as it
 * was. AskSaveChanges is the question callers put before the work would be replaced.
 */
#include "desktop/commands/project_commands.h"

#include <array>
#include <cmath>
#include <new>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "core/engine/deferred_recompile.h"
#include "core/engine/pipeline.h"
#include "core/fisheye/read_set.h"
#include "core/project/project_file.h"
#include "core/project/work_fingerprint.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/open_command.h"
#include "desktop/commands/save_commands.h"
#include "desktop/dialogs/logo_dialog.h"
#include "desktop/engine_listener.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/platform/window_layout.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

QWidget* OwnerOf(App& app) { return app.windows[kMainWindow].window; }

std::string Local(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Work exists only once the views are built and picture 1 has a name; without it nothing counts as
// modified and Save project does nothing.
bool HasWork(const App& app) { return app.engine.viewsExist && !app.setFileNames[0].empty(); }

// The name the project is saved under: its file, or picture 1's name with the project ending
// in picture 1's folder (beside the pictures).
QString ProposedProjectPath(const App& app) {
    // A saved or opened project keeps its own path; otherwise, for picture 1 at /p/pano.left.jpg
    // the proposal is /p/pano.left plus the project ending, since completeBaseName drops only the
    // last suffix.
    if (!app.projectPath.isEmpty()) return app.projectPath;
    const QFileInfo first(QString::fromLocal8Bit(app.setFileNames[0]));
    return first.absoluteDir().filePath(first.completeBaseName() + QLatin1String(kProjectExtension));
}

// The views, panels and menus brought to the engine's values after a project came in.
void ShowRestoredWork(App& app) {
    Engine& e = app.engine;
    UseSeamIndex(app, e.seamIndex);
    ShowEngineValues(app);
    RefreshCheckMarks(app);
    ApplyViewerSize(app);
    if (app.mainWindow)
        if (QAction* g = app.mainWindow->CommandAction(kCmdGaussian)) g->setChecked(e.gaussian == 1);
    EnableLoadedCommands(app);
    FitStripZoom(app);
    RepaintViews(app);
    UpdateAllWindows(app);
}

}  // namespace

QString ProjectFilter() { return QStringLiteral("Reriradi projects (*%1)").arg(QLatin1String(kProjectExtension)); }

bool WorkModified(App& app) {
    if (!HasWork(app)) return false;
    // The comparison is by the fingerprint's value, not a dirty flag, so changes undone back to
    // the same values do not count.
    return WorkFingerprint(app.engine, app.logo) != app.savedFingerprint;
}

void NoteWorkSaved(App& app) { app.savedFingerprint = WorkFingerprint(app.engine, app.logo); }

bool AskSaveChanges(App& app) {
    if (!WorkModified(app)) return true;
    // The viewer's motion stops before the modal box runs its own event loop.
    StopViewerMotion(app);
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProductTitle),
                    QStringLiteral("Save changes to %1?").arg(QFileInfo(ProposedProjectPath(app)).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, OwnerOf(app));
    box.setObjectName(QStringLiteral("saveChangesQuestion"));
    box.setInformativeText(QStringLiteral("The panorama has changed since it was last saved."));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    PlaceOverOwnerWhenShown(&box);
    switch (box.exec()) {
        case QMessageBox::Save:
            // Without a project path, Save goes through the dialog; cancelling it or a failed
            // write returns false, which cancels the caller too.
            return app.projectPath.isEmpty() ? SaveProjectCommand(app) : SaveProjectTo(app, app.projectPath);
        case QMessageBox::Discard: return true;
        // Cancel, Esc or closing the box all end here and tell the caller not to go on.
        default: return false;
    }
}

bool SaveProjectTo(App& app, const QString& path) {
    // The project holds what Save would write: the deferred steps done and the logo stamped.
    UpdateAllWindows(app);
    app.engine.pendingKind = kPendingNone;
    RunDeferredRecompile(app);
    StampLogo(app);
    ProjectSource src;
    for (int k = 0; k < 3; ++k) src.pictures[size_t(k)] = app.setFileNames[k];
    src.frame = app.setFrame;
    src.engine = &app.engine;
    src.settings = &app.settings;
    src.logo = &app.logo;
    std::string error;
    // Busy is raised around the write so the busy cursor shows; it is lowered again on both the
    // written and the out-of-memory path before any message.
    app.engine.busy = 1;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    bool written = false;
    try {
        written = WriteProjectFile(src, Local(path), &error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to pack the project";
    }
    app.engine.busy = 0;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    PlaySound(app, "ok");
    if (!written) {
        ShowFailure(OwnerOf(app), QStringLiteral("The project was not saved."), path, QString::fromLocal8Bit(error));
        return false;
    }
    // The absolute path is kept so later saves go to the same file and the Open dialog starts in
    // its folder.
    app.projectPath = QFileInfo(path).absoluteFilePath();
    // The fingerprint is noted only after a successful write, so a failed save leaves the work
    // marked as modified.
    NoteWorkSaved(app);
    return true;
}

bool SaveProjectCommand(App& app) {
    if (!HasWork(app)) return false;
    StopViewerMotion(app);
    const QFileInfo proposed(ProposedProjectPath(app));
    QString name = proposed.fileName();
    // name goes in holding the proposed file name and comes back holding the chosen file;
    // kProjectExtension + 1 passes the ending without its first character.
    if (!FileDialog(OwnerOf(app), QStringLiteral("Save project"), name, proposed.absolutePath(),
                    QStringList{ProjectFilter()}, 2, QString::fromLatin1(kProjectExtension + 1)))
        return false;
    if (name.trimmed().isEmpty()) return false;
    return SaveProjectTo(app, name);
}

void OpenProjectCommand(App& app) {
    // No project opens while a load is under way, nor when the user cancels the question about
    // unsaved work.
    if (app.loading || !AskSaveChanges(app)) return;
    StopViewerMotion(app);
    QString name;
    // The dialog starts in the current project's folder, or in the settings' save folder when
    // there is no project.
    const QString start = app.projectPath.isEmpty() ? QString::fromLocal8Bit(FieldText(app.settings.live.saveDir))
                                                    : QFileInfo(app.projectPath).absolutePath();
    if (!FileDialog(OwnerOf(app), QStringLiteral("Open project"), name, start, QStringList{ProjectFilter()}, 1)) return;
    if (name.trimmed().isEmpty()) return;
    OpenProjectFile(app, name);
}

bool OpenProjectFile(App& app, const QString& path) {
    const QString notOpened = QStringLiteral("The project was not opened.");
    app.engine.busy = 1;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    // Pending events run so the busy cursor shows before the file and pictures are read.
    QCoreApplication::processEvents();
    // Every failure goes through fail, which lowers busy and names either the project or the
    // picture at fault.
    auto fail = [&](const QString& file, const std::string& reason) {
        app.engine.busy = 0;
        if (app.mainWindow) app.mainWindow->SyncBusyCursor();
        ShowFailure(OwnerOf(app), notOpened, file, QString::fromLocal8Bit(reason));
        return false;
    };
    Project project;
    std::array<DecodedPicture, 3> pictures;
    try {
        std::string error;
        if (!ReadProjectFile(Local(path), project, error)) return fail(path, error);
        std::string file, reason;
        if (!ReadPictureSet(project.pictures, pictures, file, reason))
            return fail(QString::fromLocal8Bit(file), reason);
        const PixelImage& first = pictures[0].image;
        // Picture 1 must still have the size the project was made from: a project of 4000 x 3000
        // rejects a picture 1 that is now 3000 x 4000.
        if (first.width != project.frame.storedWidth || first.height != project.frame.storedHeight)
            return fail(QString::fromLocal8Bit(project.pictures[0]),
                        "is " + std::to_string(first.width) + " x " + std::to_string(first.height) +
                            " pixels; the project was made from pictures of " +
                            std::to_string(project.frame.storedWidth) + " x " +
                            std::to_string(project.frame.storedHeight));
        // The working images for the project's square: a set too large leaves the engine as it was.
        SetWorkingSize(app.engine, project.frame.N);
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading or sizing reports the set as too large, naming the
        // project.
        return fail(path, kSetTooLargeForMemory);
    }
    app.engine.busy = 1;
    for (int k = 0; k < 3; ++k) app.setFileNames[k] = project.pictures[size_t(k)];
    app.setFrame = project.frame;
    const int32_t storedWidth = project.frame.storedWidth, storedHeight = project.frame.storedHeight;
    RestoreProject(project, app.engine, app.settings, app.logo);
    ApplyLoadDirectory(app.settings);
    app.setPictures = std::move(pictures);
    // The previous set's alignment snapshot is dropped and positioning is marked as done.
    app.lastAlignment = EngineSnapshot{};
    app.positioningDone = 1;
    EnsureViews(app);
    ShowSetSize(app, storedWidth, storedHeight);
    if (QWidget* main = app.windows[kMainWindow].window)
        main->setWindowTitle(QStringLiteral(" Sorvi ") + QString::fromLocal8Bit(app.setFileNames[0]));
    app.engine.busy = 0;
    ShowRestoredWork(app);
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    app.projectPath = QFileInfo(path).absoluteFilePath();
    // The opened work becomes the saved state, so WorkModified is false until something changes.
    NoteWorkSaved(app);
    PlaySound(app, "mouse");
    // The strip window, when it exists, is brought forward last.
    if (QWidget* strip = app.windows[kStripWindow].window) strip->activateWindow();
    return true;
}

}  // namespace rr
