/*
 * Routes each main-window command identifier to a handler and holds the steps that several
 * commands share. Dispatch drops commands while the engine is busy, plays a click, then offers the
 * identifier to the File, Help, Modes and Options groups in turn; each switches on the low 16 bits
 * and returns false for identifiers it does not own. Flags on App (asking, infoGuard, logoGuard,
 * optionsGuard), set around the modal boxes, stop a box from opening twice. The menu check marks
 * mirror the live settings record, and RefreshCheckMarks rebuilds them after anything that may
 * change it.
 */
#include "desktop/commands/dispatch.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>

#include "core/engine/deferred_recompile.h"
#include "desktop/app.h"
#include "desktop/commands/auto_align_command.h"
#include "desktop/commands/camera_step.h"
#include "desktop/commands/level_command.h"
#include "desktop/commands/open_command.h"
#include "desktop/commands/project_commands.h"
#include "desktop/commands/publish_command.h"
#include "desktop/commands/save_commands.h"
#include "desktop/dialogs/logo_dialog.h"
#include "desktop/dialogs/options_dialog.h"
#include "desktop/dialogs/set_dialog.h"
#include "desktop/engine_ops.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/program_files.h"
#include "desktop/platform/shell_open.h"
#include "desktop/platform/sound.h"
#include "desktop/platform/window_layout.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {
namespace {

// The maker's web page (the web page command).
constexpr const char* kWebPage = "https://reriradi.example.org/";

void ShowInfo(App& app) {
    // Lines end in CR LF.
    const QString crlf = QStringLiteral("\r\n");
    const QString text =
        QStringLiteral("This is ") + QLatin1String(kProductTitle) + QStringLiteral(", ") + QLatin1String(kVersionText) +
        crlf + QStringLiteral("It compiles three fisheye shots into one 360-degree panorama in JPG format.") + crlf +
        crlf + QStringLiteral("System Requriments:") + crlf + QStringLiteral("\tMin Screen Resolution 1024x768") +
        crlf + QStringLiteral("\tMin CPU PII-233Mhz") + crlf + QStringLiteral("\tMin 64Mb SDRAM") + crlf +
        QStringLiteral("\tMin 4Mb VIDEORAM") + crlf + QString(46, QLatin1Char('_')) + crlf +
        QStringLiteral("Support OS MS Windows 95,98,ME,2000,NT4,NT5,XP");
    // Owned by the main window; exec() blocks until Ok is pressed or the box is closed.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Info"), text, QMessageBox::Ok, app.mainWindow);
    box.setObjectName(QStringLiteral("infoBox"));
    PlaceOverOwnerWhenShown(&box);
    box.exec();
}

// Builds the About box by hand: a fixed-size dialog with white text on a blue background, holding
// an icon, the title, the version and a one-line description at fixed places.
void ShowAbout(App& app) {
    QDialog box(app.mainWindow);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(QStringLiteral("HV TOOLS"));
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    box.setFixedSize(DluSize(220, 210));
    QPalette pal = box.palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255));
    box.setPalette(pal);
    box.setAutoFillBackground(true);
    // Each label is a child of the box, so Qt deletes it with the box when the function returns.
    auto* icon = new QLabel(&box);
    icon->setPixmap(QIcon(QStringLiteral(":/shell/video.png")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    PlaceDlu(icon, 90, 30, 40, 30);
    auto* title = new QLabel(QString::fromLatin1(kProductTitle), &box);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    PlaceDlu(title, 10, 80, 200, 24);
    auto* version = new QLabel(QString::fromLatin1(kVersionText), &box);
    version->setAlignment(Qt::AlignCenter);
    PlaceDlu(version, 10, 110, 200, 12);
    auto* line = new QLabel(QStringLiteral("360 x 180 degree panoramas from three fisheye shots"), &box);
    line->setAlignment(Qt::AlignCenter);
    PlaceDlu(line, 10, 140, 200, 12);
    // Centred on the primary screen rather than on the owner; with no primary screen the box keeps
    // its default position.
    if (QScreen* s = QGuiApplication::primaryScreen()) box.move(s->geometry().center() - box.rect().center());
    box.exec();
}

// app.asking stays set for as long as the question is up, so SystemClose and a second Exit command
// (both check it) cannot open another box meanwhile.
void AskExit(App& app) {
    if (WorkModified(app)) {
        // Unsaved work: the question is whether to save it, which replaces "Are you sure?".
        app.asking = 1;
        // When AskSaveChanges returns false the program does not exit.
        const bool go = AskSaveChanges(app);
        app.asking = 0;
        if (go) ExitSequence(app);
        return;
    }
    app.asking = 1;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Exit IDE"), QStringLiteral("Are you sure?"),
                    QMessageBox::Yes | QMessageBox::No, app.mainWindow);
    box.setObjectName(QStringLiteral("exitQuestion"));
    PlaceOverOwnerWhenShown(&box);
    const int answer = box.exec();
    app.asking = 0;
    // Only Yes exits; No, or closing the box, leaves the program running.
    if (answer == QMessageBox::Yes) ExitSequence(app);
}

// Toggles a check mark; returns whether it was checked before.
bool ToggleCheck(App& app, int32_t command) {
    // With no main window, or no action for the command, nothing is toggled and the result reads
    // as unchecked.
    QAction* a = app.mainWindow ? app.mainWindow->CommandAction(command) : nullptr;
    if (!a) return false;
    const bool before = a->isChecked();
    a->setChecked(!before);
    return before;
}

// position counts entries within the popup as MainWindow::Entry counts them; a missing entry is
// ignored.
void SetCheck(App& app, Popup popup, int position, bool on) {
    if (!app.mainWindow) return;
    if (QAction* a = app.mainWindow->Entry(popup, position)) a->setChecked(on);
}

void GaussianCommand(App& app) {
    ToggleGaussian(app.engine);
    // The check mark is set from the engine's resulting flag rather than toggled, so it always
    // shows what the engine holds.
    if (app.mainWindow) app.mainWindow->CommandAction(kCmdGaussian)->setChecked(app.engine.gaussian == 1);
}

}  // namespace

// Maps index 1..6 to the fixed viewer sizes, from smallest to largest; for example index 3 gives
// 360 x 270. 0 or 7 return false and leave width and height as they were.
bool ViewerSizeOf(int32_t index, int32_t& width, int32_t& height) {
    static constexpr int32_t kSizes[6][2] = {{300, 224}, {320, 240}, {360, 270}, {400, 300}, {480, 360}, {640, 480}};
    if (index < 1 || index > 6) return false;
    width = kSizes[index - 1][0];
    height = kSizes[index - 1][1];
    return true;
}

namespace {

// The File menu: open, info, undo, logo, save, publish, exit.
bool FileCommand(App& app, int32_t command) {
    switch (command & 0xFFFF) {
        case kCmdOpen:
            // Unsaved work is asked about first (while the set dialog is up, Open only raises it).
            if (app.loading || AskSaveChanges(app)) OpenFisheyes(app);
            return true;
        case kCmdSaveProject: SaveProjectCommand(app); return true;
        case kCmdOpenProject: OpenProjectCommand(app); return true;
        case kCmdInfo:
            // The guard keeps a second Info box from opening while the first is up; Add logo and
            // Options use the same pattern.
            if (!app.infoGuard) {
                app.infoGuard = 1;
                ShowInfo(app);
                app.infoGuard = 0;
            }
            return true;
        case kCmdUndo:
            // Undo first tries to take back the last camera step; only when that snapshot no
            // longer applies does it undo the engine's previews.
            UpdateAllWindows(app);
            if (!UndoCameraStep(app)) UndoPreviews(app);
            return true;
        case kCmdAddLogo:
            if (!app.logoGuard) {
                app.logoGuard = 1;
                ShowLogoDialog(app);
                UpdateAllWindows(app);
                app.logoGuard = 0;
            }
            return true;
        case kCmdSave:
            UpdateAllWindows(app);
            // With no kind marked as current, the deferred recompile compiles whatever step is
            // still pending, so the saved picture includes it; Publish does the same.
            app.engine.pendingKind = kPendingNone;
            RunDeferredRecompile(app);
            SaveImage(app);
            return true;
        case kCmdPublishWeb:
            UpdateAllWindows(app);
            app.engine.pendingKind = kPendingNone;
            RunDeferredRecompile(app);
            PublishWebCommand(app);
            return true;
        case kCmdExit:
            // Skipped while a question is already up.
            if (!app.asking) AskExit(app);
            return true;
        default: return false;
    }
}

// The Help menu and the programs beside this one.
bool HelpCommand(App& app, int32_t command) {
    switch (command & 0xFFFF) {
        case kCmdHelpContents: OpenProgramDocument(app, QStringLiteral("hv_st.pdf")); return true;
        case kCmdEquipmentDocument: OpenProgramDocument(app, QStringLiteral("equipment.pdf")); return true;
        case kCmdQuickStart: OpenProgramDocument(app, QStringLiteral("quickstart.pdf")); return true;
        case kCmdWebPage:
            PlaySound(app, "join");
            OpenWebPage(QString::fromLatin1(kWebPage));
            return true;
        case kCmdAbout: ShowAbout(app); return true;
        case kCmdEmblemer: StartProgramFile(app, QStringLiteral("Emblemer")); return true;
        default: return false;
    }
}

// The Modes menu: compile mode, fisheye mode, viewer size.
bool ModeCommand(App& app, int32_t command) {
    // Modes only set the live record; the check marks are then redrawn from it, which keeps each
    // radio pair exclusive.
    SettingsRecord& live = app.settings.live;
    switch (command & 0xFFFF) {
        case kCmdCompileAutomatic:
            // compileMode 1 is automatic and 2 is manual; fisheyeMode 1 is portrait and 2 is
            // landscape. RefreshCheckMarks reads the same numbers.
            live.compileMode = 1;
            RefreshCheckMarks(app);
            return true;
        case kCmdCompileManual:
            live.compileMode = 2;
            RefreshCheckMarks(app);
            return true;
        case kCmdPortrait:
            live.fisheyeMode = 1;
            RefreshCheckMarks(app);
            return true;
        case kCmdLandscape:
            live.fisheyeMode = 2;
            RefreshCheckMarks(app);
            return true;
        case kCmdViewerSize1:
        case kCmdViewerSize1 + 1:
        case kCmdViewerSize1 + 2:
        case kCmdViewerSize1 + 3:
        case kCmdViewerSize1 + 4:
        case kCmdViewerSize6:
            // index = command - kCmdViewerSize1 + 1, so kCmdViewerSize1 gives 1 and
            // kCmdViewerSize1 + 3 gives 4, inside the 1..6 range that ViewerSizeOf takes.
            live.viewerSize = command - (kCmdViewerSize1 - 1);
            ApplyViewerSize(app);
            return true;
        default: return false;
    }
}

// The Options menu and the tools: switches, the options dialog, user settings files, sharpen.
bool OptionsCommand(App& app, int32_t command) {
    SettingsRecord& live = app.settings.live;
    switch (command & 0xFFFF) {
        // Each switch works from the state before the toggle. For tooltips and the seam line,
        // unchecking stores 8 in the off field and checking stores 0. For Sound off, soundOff
        // becomes 1 when the entry becomes checked, and panoMetadata becomes the new check state.
        case kCmdTooltips: app.tooltipsOff = ToggleCheck(app, kCmdTooltips) ? 8 : 0; return true;
        case kCmdSeamLine:
            app.seamLineOff = ToggleCheck(app, kCmdSeamLine) ? 8 : 0;
            // The strip window is redrawn at once so that the seam line appears or disappears.
            RedrawStripWindow(app);
            return true;
        case kCmdSoundOff: live.soundOff = ToggleCheck(app, kCmdSoundOff) ? 0 : 1; return true;
        case kCmdPanoMetadata: app.panoMetadata = !ToggleCheck(app, kCmdPanoMetadata); return true;
        case kCmdOptions:
            if (!app.optionsGuard) {
                app.optionsGuard = 1;
                RunOptionsDialog(app);
                RefreshCheckMarks(app);  // the record's modes as the dialog left them
                app.optionsGuard = 0;
            }
            return true;
        case kCmdSharpen:
            // Sharpen works on the engine directly; only the views need repainting.
            Sharpen(app.engine);
            RepaintViews(app);
            return true;
        case kCmdGaussian: GaussianCommand(app); return true;
        case kCmdAutoAlign: AutoAlignCommand(app); return true;
        case kCmdLevel: LevelCommand(app); return true;
        case kCmdLoadUserIni: LoadUserIniCommand(app); return true;
        case kCmdSaveUserIni: SaveUserIniCommand(app); return true;
        default: return false;
    }
}

}  // namespace

void Dispatch(App& app, int32_t command) {
    if (app.engine.busy) return;
    PlaySound(app, "mouse");
    // Each menu's group answers its commands; unknown identifiers do nothing.
    if (!FileCommand(app, command) && !HelpCommand(app, command) && !ModeCommand(app, command))
        OptionsCommand(app, command);
    // The cursor is brought back in line after every command, because a handler may have set or
    // cleared the engine's busy flag.
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
}

// Ignored while the engine is busy or a question is open, so the close box cannot stack a second
// exit question.
void SystemClose(App& app) {
    if (app.engine.busy || app.asking) return;
    AskExit(app);
}

// Clears both entries of each radio pair, then checks the one the record names; a value other than
// 1 or 2 leaves both unchecked.
void RefreshCheckMarks(App& app) {
    const SettingsRecord& live = app.settings.live;
    SetCheck(app, Popup::CompileOptions, 1, false);
    SetCheck(app, Popup::CompileOptions, 3, false);
    if (live.compileMode == 1) SetCheck(app, Popup::CompileOptions, 1, true);
    if (live.compileMode == 2) SetCheck(app, Popup::CompileOptions, 3, true);
    SetCheck(app, Popup::FisheyeMode, 1, false);
    SetCheck(app, Popup::FisheyeMode, 3, false);
    if (live.fisheyeMode == 1) SetCheck(app, Popup::FisheyeMode, 1, true);
    if (live.fisheyeMode == 2) SetCheck(app, Popup::FisheyeMode, 3, true);
    // Sound off is entry 9 of Options and is checked only when soundOff is 1.
    SetCheck(app, Popup::Options, 9, false);
    if (live.soundOff == 1) SetCheck(app, Popup::Options, 9, true);
}

// An index outside 1..6 changes nothing, the check marks included.
void ApplyViewerSize(App& app) {
    const int32_t index = app.settings.live.viewerSize;
    int32_t w = 0, h = 0;
    if (!ViewerSizeOf(index, w, h)) return;
    app.viewerWidth = w;
    app.viewerHeight = h;
    // Before the first set opens there is no viewer window, so only the stored width and height
    // change.
    if (app.engine.viewsExist) {
        if (QWidget* viewer = app.windows[kViewerWindow].window) {
            viewer->update();
            viewer->setFixedSize(w, h);  // the client area of the viewer window is the picture
        }
    }
    // Unchecks all six sizes, then checks the chosen one.
    for (int i = 1; i <= 6; ++i) SetCheck(app, Popup::ViewerSize, i, false);
    SetCheck(app, Popup::ViewerSize, index, true);
}

// Called once a set has loaded: enables the viewer-size submenu and the commands and tool buttons
// that need an open set. MainWindow must have an action for each listed command and a tool button
// for each of the four.
void EnableLoadedCommands(App& app) {
    MainWindow* mw = app.mainWindow;
    if (!mw) return;
    mw->Menu(Popup::ViewerSize)->menuAction()->setEnabled(true);
    for (int32_t c : {kCmdUndo, kCmdAddLogo, kCmdSave, kCmdPublishWeb, kCmdSaveProject, kCmdSharpen, kCmdGaussian,
                      kCmdAutoAlign, kCmdLevel, kCmdLoadUserIni, kCmdSaveUserIni})
        mw->CommandAction(c)->setEnabled(true);
    for (int32_t b : {kCmdSave, kCmdUndo, kCmdAddLogo, kCmdSharpen}) mw->ToolButton(b)->setEnabled(true);
}

// Visits every window slot from the main window to the viewer; repaint() paints at once, unlike
// update(), and empty slots are skipped.
void UpdateAllWindows(App& app) {
    for (int i = kMainWindow; i <= kViewerWindow; ++i)
        if (QWidget* w = app.windows[i].window) w->repaint();
}

// Marks the program as exiting, plays the exit sound and waits for it to finish, stops the
// viewer's timer if the views were made, then closes the main window with result 0.
void ExitSequence(App& app) {
    app.exiting = 1;
    PlaySound(app, "exit", /*wait=*/true);
    if (app.engine.viewsExist) StopViewerTimer(app);
    if (app.mainWindow) app.mainWindow->done(0);
}

}  // namespace rr
