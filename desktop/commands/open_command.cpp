#include "desktop/commands/open_command.h"
#include "desktop/engine_listener.h"

#include <array>
#include <new>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "core/fisheye/open_set.h"
#include "core/fisheye/read_set.h"
#include "core/fisheye/set_naming.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/project_commands.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/dialogs/set_dialog.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/sound.h"
#include "desktop/platform/window_layout.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {
namespace {

void FocusStrip(App& app) {
    if (QWidget* strip = app.windows[kStripWindow].window) {
        strip->activateWindow();
        strip->setFocus();
    }
}

// The first Open makes the strip window (window 2), owned by the main window, and the viewer
// window (window 3), owned by the strip window so that it stays above it where they overlap,
// each with its tools panel, and starts the viewer's timer.
void CreateViews(App& app) {
    app.engine.viewsExist = 1;
    QWidget* owner = app.mainWindow;
    QWidget* strip = CreateStripWindow(app, owner);
    app.windows[kStripWindow].window = strip;
    QWidget* viewer = CreateViewerWindow(app, strip ? strip : owner);
    app.windows[kViewerWindow].window = viewer;
    app.windowCount = 3;
    InstallWindowHook(app, kStripWindow);
    InstallWindowHook(app, kViewerWindow);
    // The viewer is shown with the strip window, beside it: both stay for the whole run.
    if (strip && viewer) PlaceViewerBesideStrip(viewer, strip);
    if (strip) strip->show();
    if (viewer) viewer->show();
    StartViewerTimer(app);
}

// The working images were made for the new set (all black): the size label, the strip
// window's zoom, and the views repainted empty.
void ShowNewSize(App& app, int32_t width, int32_t height) {
    if (app.mainWindow)
        if (QLabel* label = app.mainWindow->Label(kMainSizeLabel))
            label->setText(QStringLiteral(" Size of fisheye:") + QString::number(width) + QStringLiteral(" x ") +
                           QString::number(height) + QStringLiteral(" pixel"));
    FitStripZoom(app);
    if (app.engine.viewsExist == 0) return;
    for (int i : {kStripWindow, kViewerWindow, kMainWindow}) {
        if (QWidget* w = app.windows[i].window) {
            w->update();
            QCoreApplication::processEvents();
        }
    }
    for (int i : {kStripWindow, kViewerWindow, kMainWindow})
        if (QWidget* w = app.windows[i].window) w->repaint();
}

// A set that cannot be opened: which picture, in which folder, and why, in a short message.
void TellCannotOpen(App& app, const std::string& file, const std::string& reason) {
    const QFileInfo info(QString::fromStdString(file));
    const QString name = file.empty() ? QStringLiteral("The set") : info.fileName();
    QString text = name + QStringLiteral(": ") + QString::fromStdString(reason);
    if (!file.empty()) text += QStringLiteral("\n\nFolder: ") + QDir::toNativeSeparators(info.absolutePath());
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProductTitle), text, QMessageBox::Ok, app.mainWindow);
    box.setObjectName(QStringLiteral("openError"));
    PlaceOverOwnerWhenShown(&box);
    box.exec();
}

// Opens the chosen pictures through the one opening of a set, with the program's dialogs,
// views and sounds. The current set is left as it was when the pictures cannot be used.
OpenSetResult OpenChosenSet(App& app, const std::array<std::string, 3>& pictures, std::array<DecodedPicture, 3>& kept) {
    OpenSetCalls calls;
    calls.keepPictures = &kept;
    calls.sized = [&app](int32_t width, int32_t height) { ShowNewSize(app, width, height); };
    calls.position = [&app](const PixelImage& shown, const CircleDetection& detected, SquareWindow& window) {
        return PositionFisheye(app, shown, detected, window);
    };
    calls.slotLoaded = [&app](int32_t, const PixelImage&) { UpdateAllWindows(app); };
    calls.loaded = [&app] {
        app.loading = 0;
        if (!app.engine.viewsExist) CreateViews(app);
        FitStripZoom(app);
    };
    calls.beforeStitching = [&app] { FocusStrip(app); };
    try {
        LabelProgress progress(app);
        return OpenFisheyeSet(app.engine, app.settings, pictures, calls, progress);
    } catch (const std::bad_alloc&) {
        // Whatever was not yet allocated: the program goes on with what it has.
        OpenSetResult r;
        r.file = pictures[0];
        r.reason = kSetTooLargeForMemory;
        app.engine.busy = 0;
        return r;
    }
}

}  // namespace

void EnsureViews(App& app) {
    if (!app.engine.viewsExist) CreateViews(app);
}

void ShowSetSize(App& app, int width, int height) { ShowNewSize(app, width, height); }

void OpenFisheyes(App& app) {
    if (app.loading) return;  // a set is being chosen or opened already
    app.positioningDone = 0;
    app.loading = 1;
    QCoreApplication::processEvents();
    UpdateAllWindows(app);
    PlaySound(app, "name");

    const std::optional<SetChoice> choice = ChooseFisheyeSet(app);
    RefreshCheckMarks(app);  // the dialog's fisheye mode
    if (!choice) {
        app.engine.busy = 0;
        app.loading = 0;
        return;
    }
    const std::array<std::string, 3>& pictures = choice->pictures;
    const std::string& setName = choice->setName;
    QCoreApplication::processEvents();
    PlaySound(app, "cont");

    std::array<DecodedPicture, 3> kept;
    const OpenSetResult opened = OpenChosenSet(app, pictures, kept);
    app.loading = 0;
    if (!opened.opened) {
        app.engine.busy = 0;
        UpdateAllWindows(app);
        if (!opened.abandoned && !opened.cancelled) TellCannotOpen(app, opened.file, opened.reason);
        return;
    }
    for (int32_t k = 0; k < 3; ++k) {
        std::string real;
        app.setFileNames[k] = ResolveOnDisk(pictures[k], real) ? real : pictures[k];
    }
    app.setFrame = FrameOf(opened, app.settings, kept[0].image);
    app.setPictures = std::move(kept);
    app.lastAlignment = EngineSnapshot{};
    if (!setName.empty())
        if (QWidget* main = app.windows[kMainWindow].window)
            main->setWindowTitle(QStringLiteral(" Sorvi ") + QString::fromStdString(setName));
    EnableLoadedCommands(app);
    // A new set is no project yet, and nothing of it needs saving.
    app.projectPath.clear();
    NoteWorkSaved(app);
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    PlaySound(app, "mouse");
    FocusStrip(app);
}

}  // namespace rr
