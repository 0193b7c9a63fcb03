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

#include "desktop/dialogs/logo_dialog.h"
#include "desktop/commands/auto_align_command.h"
#include "desktop/commands/save_commands.h"
#include "desktop/dialogs/set_dialog.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/shell_open.h"
#include "desktop/platform/sound.h"
#include "desktop/app.h"
#include "desktop/windows/main_window.h"
#include "desktop/commands/open_command.h"
#include "desktop/dialogs/options_dialog.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/engine_ops.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {
namespace {

// The maker's web page (command 479).
constexpr const char* kWebPage = "https://reriradi.example.org/";

QString ProgramFile(const App& app, const char* name) {
    return QString::fromStdString(app.settings.programDir) + QLatin1Char('/') + QLatin1String(name);
}

void ShowInfo(App& app) {
    // Lines end in CR LF.
    const QString crlf = QStringLiteral("\r\n");
    const QString text = QStringLiteral("This is ") + QLatin1String(kProductTitle) + QStringLiteral(", ") +
                         QLatin1String(kVersionText) + crlf +
                         QStringLiteral("It compiles three fisheye shots into one 360-degree panorama in JPG format.") +
                         crlf + crlf + QStringLiteral("System Requriments:") + crlf +
                         QStringLiteral("\tMin Screen Resolution 1024x768") + crlf + QStringLiteral("\tMin CPU PII-233Mhz") +
                         crlf + QStringLiteral("\tMin 64Mb SDRAM") + crlf + QStringLiteral("\tMin 4Mb VIDEORAM") + crlf +
                         QString(46, QLatin1Char('_')) + crlf +
                         QStringLiteral("Support OS MS Windows 95,98,ME,2000,NT4,NT5,XP");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Info"), text, QMessageBox::Ok, app.mainWindow);
    box.setObjectName(QStringLiteral("infoBox"));
    box.exec();
}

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
    if (QScreen* s = QGuiApplication::primaryScreen()) box.move(s->geometry().center() - box.rect().center());
    box.exec();
}

void AskExit(App& app) {
    app.asking = 1;
    app.exiting = 1;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Exit IDE"), QStringLiteral("Are you sure?"),
                    QMessageBox::Yes | QMessageBox::No, app.mainWindow);
    box.setObjectName(QStringLiteral("exitQuestion"));
    const int answer = box.exec();
    app.asking = 0;
    if (answer == QMessageBox::Yes) ExitSequence(app);
}

// Toggles a check mark; returns whether it was checked before.
bool ToggleCheck(App& app, int32_t command) {
    QAction* a = app.mainWindow ? app.mainWindow->CommandAction(command) : nullptr;
    if (!a) return false;
    const bool before = a->isChecked();
    a->setChecked(!before);
    return before;
}

void SetCheck(App& app, Popup popup, int position, bool on) {
    if (!app.mainWindow) return;
    if (QAction* a = app.mainWindow->Entry(popup, position)) a->setChecked(on);
}

void GaussianCommand(App& app) {
    ToggleGaussian(app.engine);
    if (app.mainWindow) app.mainWindow->CommandAction(618)->setChecked(app.engine.gaussian == 1);
}

}  // namespace

bool ViewerSizeOf(int32_t index, int32_t& width, int32_t& height) {
    static constexpr int32_t kSizes[6][2] = {{300, 224}, {320, 240}, {360, 270}, {400, 300}, {480, 360}, {640, 480}};
    if (index < 1 || index > 6) return false;
    width = kSizes[index - 1][0];
    height = kSizes[index - 1][1];
    return true;
}

void Dispatch(App& app, int32_t command) {
    if (app.engine.busy) return;
    PlaySound(app, "mouse");
    SettingsRecord& live = app.settings.live;
    switch (command & 0xFFFF) {
        case 402:
            OpenFisheyes(app);
            break;
        case 409:
            if (!app.infoGuard) {
                app.infoGuard = 1;
                ShowInfo(app);
                app.infoGuard = 0;
            }
            break;
        case 429:
            UpdateAllWindows(app);
            if (!UndoAutoAlign(app)) Undo(app.engine);
            break;
        case 430:
            if (!app.logoGuard) {
                app.logoGuard = 1;
                ShowLogoDialog(app);
                app.logoGuard = 0;
            }
            break;
        case 410:
            UpdateAllWindows(app);
            app.engine.pendingKind = 0;
            DeferredRecompile(app);
            SaveImage(app);
            break;
        case 404:
            if (!app.asking) AskExit(app);
            break;
        case 405:
            OpenDocument(ProgramFile(app, "hv_st.pdf"));
            break;
        case 406:
            OpenDocument(ProgramFile(app, "equipment.pdf"));
            break;
        case 407:
            OpenDocument(ProgramFile(app, "quickstart.pdf"));
            break;
        case 479:
            PlaySound(app, "join");
            OpenWebPage(QString::fromLatin1(kWebPage));
            break;
        case 442:
            ShowAbout(app);
            break;
        case 444:
            live.compileMode = 1;
            RefreshCheckMarks(app);
            break;
        case 445:
            live.compileMode = 2;
            RefreshCheckMarks(app);
            break;
        case 522:
            live.fisheyeMode = 1;
            RefreshCheckMarks(app);
            break;
        case 523:
            live.fisheyeMode = 2;
            RefreshCheckMarks(app);
            break;
        case 509: case 510: case 511: case 512: case 513: case 514:
            live.viewerSize = command - 508;
            ApplyViewerSize(app);
            break;
        case 478:
            app.tooltipsOff = ToggleCheck(app, 478) ? 8 : 0;
            break;
        case 3020:
            app.seamLineOff = ToggleCheck(app, 3020) ? 8 : 0;
            RedrawStripWindow(app);
            break;
        case 487:
            live.soundOff = ToggleCheck(app, 487) ? 0 : 1;
            break;
        case 488:
            app.panoMetadata = !ToggleCheck(app, 488);
            break;
        case 594:
            if (!app.optionsGuard) {
                app.optionsGuard = 1;
                RunOptionsDialog(app);
                app.optionsGuard = 0;
            }
            break;
        case 614:
            StartProgram(ProgramFile(app, "Emblemer"));
            break;
        case 615:
            Sharpen(app.engine);
            RepaintViews(app);
            break;
        case 618:
            GaussianCommand(app);
            break;
        case 619:
            AutoAlignCommand(app);
            break;
        case 616:
            LoadUserIniCommand(app);
            break;
        case 617:
            SaveUserIniCommand(app);
            break;
        default:
            break;
    }
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
}

void SystemClose(App& app) {
    if (app.engine.busy || app.asking) return;
    AskExit(app);
}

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
    SetCheck(app, Popup::Options, 9, false);
    if (live.soundOff == 1) SetCheck(app, Popup::Options, 9, true);
}

void ApplyViewerSize(App& app) {
    const int32_t index = app.settings.live.viewerSize;
    int32_t w = 0, h = 0;
    if (!ViewerSizeOf(index, w, h)) return;
    app.viewerWidth = w;
    app.viewerHeight = h;
    if (app.engine.viewsExist) {
        if (QWidget* viewer = app.windows[kViewerWindow].window) {
            viewer->update();
            viewer->setFixedSize(w, h);  // the client area of the viewer window is the picture
        }
    }
    for (int i = 1; i <= 6; ++i) SetCheck(app, Popup::ViewerSize, i, false);
    SetCheck(app, Popup::ViewerSize, index, true);
}

void EnableLoadedCommands(App& app) {
    MainWindow* mw = app.mainWindow;
    if (!mw) return;
    mw->Menu(Popup::ViewerSize)->menuAction()->setEnabled(true);
    for (int32_t c : {429, 430, 410, 615, 618, 619, 616, 617}) mw->CommandAction(c)->setEnabled(true);
    for (int32_t b : {410, 429, 430, 615}) mw->ToolButton(b)->setEnabled(true);
}

void UpdateAllWindows(App& app) {
    for (int i = kMainWindow; i <= kViewerWindow; ++i)
        if (QWidget* w = app.windows[i].window) w->repaint();
}

void ExitSequence(App& app) {
    app.exiting = 1;
    PlaySound(app, "exit", /*wait=*/true);
    if (app.engine.viewsExist) StopViewerTimer(app);
    if (app.mainWindow) app.mainWindow->done(0);
}

}  // namespace rr
