/*
 * Checks the main window shell through the App it serves: which commands are enabled and checked,
 * where each entry sits in its popup, the status labels, the exit question, the busy guard, the
 * setting and sound commands, the viewer size table, tooltips, accelerators, the Info, Exit and
 * About boxes, and where owned windows are placed. Most tests build a ShellFixture, which gives
 * the app, its window, the recorded sounds and a temporary folder. A test that expects a modal box
 * must arm the box helper before the call that opens the box. The helper's zero-time timer or
 * polling timer then runs inside that box's event loop, reads the box and answers it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <iterator>

#include "core/engine/pipeline.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/tooltips.h"
#include "desktop/windows/strip_window.h"
#include "failure_box_support.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ShellFixture;

// The commands that need a loaded set: grayed menu entries and disabled toolbar buttons.
constexpr int32_t kLoadedEntries[] = {kCmdUndo,    kCmdAddLogo,  kCmdSave,      kCmdPublishWeb,  kCmdSaveProject,
                                      kCmdSharpen, kCmdGaussian, kCmdAutoAlign, kCmdLoadUserIni, kCmdSaveUserIni};
// The commands among kLoadedEntries that also have a toolbar button; both lists are checked before
// and after EnableLoadedCommands.
constexpr int32_t kLoadedButtons[] = {kCmdSave, kCmdUndo, kCmdAddLogo, kCmdSharpen};

TEST(MainWindow, StartsWithLoadedCommandsGrayedAndTheRestEnabled) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    for (int32_t c : kLoadedEntries) EXPECT_FALSE(mw.CommandAction(c)->isEnabled()) << c;
    // The viewer size entries sit in a submenu, so its menu action is what gets grayed as a whole.
    EXPECT_FALSE(mw.Menu(Popup::ViewerSize)->menuAction()->isEnabled());
    for (int32_t c : {kCmdOpen, kCmdInfo, kCmdExit, kCmdPortrait, kCmdLandscape, kCmdCompileAutomatic,
                      kCmdCompileManual, kCmdEmblemer, kCmdOptions, kCmdTooltips, kCmdSeamLine, kCmdSoundOff,
                      kCmdHelpContents, kCmdEquipmentDocument, kCmdQuickStart, kCmdWebPage, kCmdAbout, kCmdOpenProject})
        EXPECT_TRUE(mw.CommandAction(c)->isEnabled()) << c;
    for (int32_t b : kLoadedButtons) EXPECT_FALSE(mw.ToolButton(b)->isEnabled()) << b;
    for (int32_t b : {kCmdOpen, kCmdOptions, kCmdEmblemer, kCmdHelpContents})
        EXPECT_TRUE(mw.ToolButton(b)->isEnabled()) << b;

    // The test expects this one call to enable every entry and button in both lists, and the
    // viewer size submenu.
    EnableLoadedCommands(*f.app);
    for (int32_t c : kLoadedEntries) EXPECT_TRUE(mw.CommandAction(c)->isEnabled()) << c;
    EXPECT_TRUE(mw.Menu(Popup::ViewerSize)->menuAction()->isEnabled());
    for (int32_t b : kLoadedButtons) EXPECT_TRUE(mw.ToolButton(b)->isEnabled()) << b;
}

// Builds App and MainWindow directly rather than through the fixture, so the settings record can
// be changed before the window is created.
TEST(MainWindow, CheckMarksAtCreationAreFixedAndRefreshFollowsTheRecord) {
    App app;
    // These values differ from the marks the window sets when it is created, so the checks below
    // show that creation ignores the record.
    app.settings.live.compileMode = 1;  // differs from the fixed marks
    app.settings.live.fisheyeMode = 2;
    app.settings.live.soundOff = 1;
    MainWindow mw(app);
    app.mainWindow = &mw;
    auto checked = [&](int32_t c) { return mw.CommandAction(c)->isChecked(); };
    EXPECT_TRUE(checked(kCmdPortrait));
    EXPECT_FALSE(checked(kCmdLandscape));
    EXPECT_TRUE(checked(kCmdViewerSize4));
    // Every viewer size but the fourth is unchecked; command ids are taken as consecutive from
    // kCmdViewerSize1, as the size entry tests further down also assume.
    for (int32_t c : {int32_t(kCmdViewerSize1), kCmdViewerSize1 + 1, kCmdViewerSize1 + 2, kCmdViewerSize1 + 4,
                      int32_t(kCmdViewerSize6)})
        EXPECT_FALSE(checked(c)) << c;
    EXPECT_TRUE(checked(kCmdCompileManual));
    EXPECT_FALSE(checked(kCmdCompileAutomatic));
    EXPECT_TRUE(checked(kCmdTooltips));
    EXPECT_TRUE(checked(kCmdSeamLine));
    EXPECT_FALSE(checked(kCmdSoundOff));

    // Reads the record into the marks: compileMode 1 checks automatic, fisheyeMode 2 checks
    // landscape, and soundOff 1 checks the sound-off entry.
    RefreshCheckMarks(app);
    EXPECT_TRUE(checked(kCmdCompileAutomatic));
    EXPECT_FALSE(checked(kCmdCompileManual));
    EXPECT_FALSE(checked(kCmdPortrait));
    EXPECT_TRUE(checked(kCmdLandscape));
    EXPECT_TRUE(checked(kCmdSoundOff));
    // mw was declared after app, so it is destroyed first; clearing the pointer keeps app from
    // pointing at a destroyed window.
    app.mainWindow = nullptr;
}

// Positions count from 1, and separators take a position of their own: File position 2 is a
// separator, and a position past the last entry (File 13) gives null.
TEST(MainWindow, EntriesAreAddressedByPositionCountingSeparators) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    struct Case {
        Popup popup;
        int position;
        int32_t command;
    };
    const Case cases[] = {
        {Popup::File, 1, kCmdOpen},
        {Popup::File, 3, kCmdInfo},
        {Popup::File, 7, kCmdSave},
        {Popup::File, 8, kCmdPublishWeb},
        {Popup::File, 9, kCmdSaveProject},
        {Popup::File, 10, kCmdOpenProject},
        {Popup::File, 12, kCmdExit},
        {Popup::Options, 3, kCmdTooltips},
        {Popup::Options, 4, kCmdSeamLine},
        {Popup::Options, 9, kCmdSoundOff},
        {Popup::Options, 11, kCmdPanoMetadata},
        {Popup::CompileOptions, 1, kCmdCompileAutomatic},
        {Popup::CompileOptions, 3, kCmdCompileManual},
        {Popup::FisheyeMode, 3, kCmdLandscape},
        {Popup::ViewerSize, 6, kCmdViewerSize6},
        {Popup::Help, 7, kCmdAbout},
        {Popup::Tools, 4, kCmdGaussian},
        {Popup::Tools, 5, kCmdAutoAlign},
        {Popup::Tools, 6, kCmdLevel},
    };
    for (const Case& c : cases) EXPECT_EQ(mw.Entry(c.popup, c.position), mw.CommandAction(c.command)) << c.command;
    EXPECT_TRUE(mw.Entry(Popup::File, 2)->isSeparator());
    // A submenu is addressed through its menu action, here at position 2 of Modes.
    EXPECT_EQ(mw.Entry(Popup::Modes, 2), mw.Menu(Popup::ViewerSize)->menuAction());
    EXPECT_EQ(mw.Entry(Popup::File, 13), nullptr);
    // The text ends in a single ellipsis character, not three dots.
    EXPECT_EQ(mw.CommandAction(kCmdPublishWeb)->text(), QStringLiteral("&Publish for the web\u2026"));
    EXPECT_EQ(mw.CommandAction(kCmdSoundOff)->text(), QStringLiteral("&Sound support OFF"));
    EXPECT_EQ(mw.CommandAction(kCmdSoundOff)->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(mw.CommandAction(kCmdViewerSize1 + 4)->text(), QStringLiteral("&Size 480x360"));
}

TEST(MainWindow, StatusLabelsCarryTheirTextsColoursAndPlaces) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    EXPECT_EQ(mw.Label(kMainTitleLabel)->text(), QStringLiteral("Image transformation"));
    EXPECT_EQ(mw.Label(kMainTitleLabel)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(mw.Label(kMainProgressLabel)->text(), QStringLiteral(" transform"));
    EXPECT_EQ(mw.Label(kMainProgressLabel)->palette().color(QPalette::Window), QColor(0, 0, 255));
    // The progress label starts with zero width; SetProgressWidth widens it later.
    EXPECT_EQ(mw.Label(kMainProgressLabel)->width(), 0);
    EXPECT_EQ(mw.Label(kMainSizeLabel)->text(), QStringLiteral(" Size of fisheye:"));
    EXPECT_EQ(mw.Label(kMainSizeLabel)->palette().color(QPalette::WindowText), QColor(255, 220, 20));
    // A large picture's size is written in the label's own face, without shrinking it, and
    // the label ends before the date.
    {
        QLabel* size = mw.Label(kMainSizeLabel);
        const QString large = QStringLiteral(" Size of fisheye:6000 x 4000 pixel");
        // The large size text must fit in the label's contents with 2 pixels to spare, measured in
        // the label's own font.
        EXPECT_LE(QFontMetrics(size->font()).horizontalAdvance(large), size->contentsRect().width() - 2);
        EXPECT_LT(size->geometry().right(), mw.Label(kMainDateLabel)->geometry().left());
    }
    EXPECT_EQ(mw.Label(kMainDateLabel)->text(), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
    // DluSize and DluRect turn dialog units into pixels, so these checks hold at any font size.
    EXPECT_EQ(mw.Client()->size(), DluSize(678, 30));
    EXPECT_EQ(mw.ToolButton(kCmdEmblemer)->geometry(), DluRect(207, 1, 16, 16));

    // A width of 112 dialog units places the label at x 326, y 1, with height 8, all in dialog
    // units.
    mw.SetProgressWidth(112);
    EXPECT_EQ(mw.Label(kMainProgressLabel)->geometry(), DluRect(326, 1, 112, 8));
    // The first colour becomes the label's background (the Window role), as the check two lines
    // down shows.
    mw.SetProgressLabel({255, 0, 0}, {255, 255, 255}, QStringLiteral(" Stitching"));
    EXPECT_EQ(mw.Label(kMainProgressLabel)->text(), QStringLiteral(" Stitching"));
    EXPECT_EQ(mw.Label(kMainProgressLabel)->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST(MainWindow, ExitQuestionNoKeepsTheProgramYesCloses) {
    ShellFixture f;
    bool shown = false;
    // Armed before SystemClose, because the question box runs its own modal loop and the answer
    // has to come from inside it.
    testing::AnswerNextBox("exitQuestion", QMessageBox::No, &shown);
    SystemClose(*f.app);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.window->isVisible());
    // After a No answer, both asking and exiting are back at 0, so a later close can ask again.
    EXPECT_EQ(f.app->asking, 0);
    EXPECT_EQ(f.app->exiting, 0);  // asked, not ending

    // The close box asks the same question; No again.
    shown = false;
    testing::AnswerNextBox("exitQuestion", QMessageBox::No, &shown);
    f.window->close();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.window->isVisible());

    // While asking or busy, no second question.
    f.app->asking = 1;
    shown = false;
    testing::AnswerNextBox("exitQuestion", QMessageBox::No, &shown);
    SystemClose(*f.app);
    Dispatch(*f.app, kCmdExit);
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    f.app->asking = 0;

    // Cleared so that the exit sound of the Yes path is the one looked for.
    f.sounds.clear();
    testing::AnswerNextBox("exitQuestion", QMessageBox::Yes, &shown);
    Dispatch(*f.app, kCmdExit);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.sounds.contains(QStringLiteral("exit")));
}

// With engine.busy set, commands, menu triggers and the close box must change nothing and play no
// sound.
TEST(MainWindow, BusyFlagIgnoresCommandsAndTheCloseBox) {
    ShellFixture f;
    f.app->engine.busy = 1;
    f.sounds.clear();
    const SettingsRecord before = f.app->settings.live;
    Dispatch(*f.app, kCmdCompileManual);
    Dispatch(*f.app, kCmdSoundOff);
    // A checkable action flips its own mark when it is triggered, so this checks that the busy
    // guard leaves the tooltips mark checked.
    f.window->CommandAction(kCmdTooltips)->trigger();  // through the menu: the mark must not move
    EXPECT_EQ(f.app->settings.live.compileMode, before.compileMode);
    EXPECT_EQ(f.app->settings.live.soundOff, 0);
    EXPECT_TRUE(f.window->CommandAction(kCmdTooltips)->isChecked());
    EXPECT_EQ(f.app->tooltipsOff, 0);
    EXPECT_TRUE(f.sounds.isEmpty());

    bool shown = false;
    testing::AnswerNextBox("exitQuestion", QMessageBox::Yes, &shown);
    f.window->close();
    // The wait lets the armed Yes answer run if a box had opened; no box may open while busy.
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f.window->isVisible());

    f.app->engine.busy = 0;
    f.window->CommandAction(kCmdTooltips)->trigger();
    EXPECT_FALSE(f.window->CommandAction(kCmdTooltips)->isChecked());
    // Once not busy, the same trigger sets tooltipsOff to 8, its value for off, and clicks once.
    EXPECT_EQ(f.app->tooltipsOff, 8);
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("mouse")});
}

TEST(MainWindow, SettingCommandsChangeTheRecordAndTheMarks) {
    ShellFixture f;
    App& app = *f.app;
    MainWindow& mw = *f.window;
    struct Case {
        int32_t command;
        // A pointer to the record field that the command sets, read through .* further down.
        int32_t SettingsRecord::*field;
        int32_t value;
        int32_t checked, unchecked;
    };
    const Case cases[] = {
        {kCmdCompileAutomatic, &SettingsRecord::compileMode, 1, kCmdCompileAutomatic, kCmdCompileManual},
        {kCmdCompileManual, &SettingsRecord::compileMode, 2, kCmdCompileManual, kCmdCompileAutomatic},
        {kCmdPortrait, &SettingsRecord::fisheyeMode, 1, kCmdPortrait, kCmdLandscape},
        {kCmdLandscape, &SettingsRecord::fisheyeMode, 2, kCmdLandscape, kCmdPortrait},
    };
    for (const Case& c : cases) {
        Dispatch(app, c.command);
        EXPECT_EQ(app.settings.live.*c.field, c.value) << c.command;
        EXPECT_TRUE(mw.CommandAction(c.checked)->isChecked()) << c.command;
        EXPECT_FALSE(mw.CommandAction(c.unchecked)->isChecked()) << c.command;
    }
    // The seam line flag toggles between 8 (lines off, mark cleared) and 0.
    Dispatch(app, kCmdSeamLine);
    EXPECT_EQ(app.seamLineOff, 8);
    EXPECT_FALSE(mw.CommandAction(kCmdSeamLine)->isChecked());
    Dispatch(app, kCmdSeamLine);
    EXPECT_EQ(app.seamLineOff, 0);
    // Nothing of it reaches the settings file.
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("HV_ST.INI"))));
}

// Sound off mutes PlaySound calls, the waiting call included, but not PlaySoundLoop.
TEST(MainWindow, SoundOffSilencesEverySoundButTheSea) {
    ShellFixture f;
    App& app = *f.app;
    f.sounds.clear();
    Dispatch(app, kCmdSoundOff);  // its own click still sounds: the switch comes after it
    EXPECT_EQ(app.settings.live.soundOff, 1);
    EXPECT_TRUE(f.window->CommandAction(kCmdSoundOff)->isChecked());
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("mouse")});
    f.sounds.clear();
    Dispatch(app, kCmdCompileAutomatic);
    // Sound names are recorded in lower case; later, "OK" is recorded as "ok".
    PlaySound(app, "ok");
    PlaySound(app, "exit", /*wait=*/true);
    EXPECT_TRUE(f.sounds.isEmpty());
    PlaySoundLoop("ocean0");
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("ocean0")});
    f.sounds.clear();
    // Its own click is silent here because sound is still off when the click plays.
    Dispatch(app, kCmdSoundOff);  // silent click, then sounds are back
    EXPECT_EQ(app.settings.live.soundOff, 0);
    EXPECT_FALSE(f.window->CommandAction(kCmdSoundOff)->isChecked());
    PlaySound(app, "OK");
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("ok")});
}

// The table covers indices 1 to 6 only; ViewerSizeOf returns false for 0 and 7.
TEST(MainWindow, ViewerSizeTableAndItsCommand) {
    struct Case {
        int32_t index;
        int32_t w, h;
    };
    const Case cases[] = {{1, 300, 224}, {2, 320, 240}, {3, 360, 270}, {4, 400, 300}, {5, 480, 360}, {6, 640, 480}};
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        ASSERT_TRUE(ViewerSizeOf(c.index, w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    int32_t w = 7, h = 7;
    EXPECT_FALSE(ViewerSizeOf(0, w, h));
    EXPECT_FALSE(ViewerSizeOf(7, w, h));

    ShellFixture f;
    App& app = *f.app;
    // The command writes the index to the record, and the pixel size to the app's viewer fields.
    Dispatch(app, kCmdViewerSize6);
    EXPECT_EQ(app.settings.live.viewerSize, 6);
    EXPECT_EQ(app.viewerWidth, 640);
    EXPECT_EQ(app.viewerHeight, 480);
    EXPECT_TRUE(f.window->CommandAction(kCmdViewerSize6)->isChecked());
    EXPECT_FALSE(f.window->CommandAction(kCmdViewerSize4)->isChecked());
    app.settings.live.viewerSize = 9;  // outside the table: nothing changes
    ApplyViewerSize(app);
    EXPECT_EQ(app.viewerWidth, 640);
    EXPECT_TRUE(f.window->CommandAction(kCmdViewerSize6)->isChecked());
}

TEST(MainWindow, ToolbarTooltipsAnswerFromTheTableAndFallSilentWhenOff) {
    ShellFixture f;
    App& app = *f.app;
    MainWindow& mw = *f.window;
    // Tooltip texts keep the menu's & markers; TooltipDisplayText strips a single & and turns &&
    // into &.
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(kCmdOpen)), QStringLiteral("&Open Fisheyes"));
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(kCmdAddLogo)), QStringLiteral("&Add the Logo"));
    EXPECT_EQ(TooltipText(app, &mw, mw.Label(kMainTitleLabel)), QStringLiteral(""));  // not listed
    EXPECT_EQ(TooltipDisplayText(QStringLiteral("&Open Fisheyes")), QStringLiteral("Open Fisheyes"));
    EXPECT_EQ(TooltipDisplayText(QStringLiteral("a && b")), QStringLiteral("a & b"));
    Dispatch(app, kCmdTooltips);
    // When tooltips are off the text is a null string, while a widget missing from the table gets
    // an empty one.
    EXPECT_TRUE(TooltipText(app, &mw, mw.ToolButton(kCmdOpen)).isNull());
    Dispatch(app, kCmdTooltips);
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(kCmdOpen)), QStringLiteral("&Open Fisheyes"));
}

// Uses a bare QWidget owner and a made-up table to test the generic lookup.
TEST(MainWindow, GenericTooltipsCutLongTextsAndTakeTheFirstMatch) {
    App app;
    QWidget window;
    QWidget a(&window), b(&window);
    // Id 1 appears twice to show that the first entry wins. The 85-character text shows that long
    // texts are cut, to 79 characters by the check below.
    static const std::vector<TooltipEntry> table = {
        {1, "first"},
        {1, "second"},
        {2, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"}};
    // The callback maps each table id to its widget: id 1 to a, any other id to b.
    InstallTooltips(app, &window, table, [&](int32_t id) -> QWidget* { return id == 1 ? &a : &b; });
    EXPECT_EQ(TooltipText(app, &window, &a), QStringLiteral("first"));
    EXPECT_EQ(TooltipText(app, &window, &b).size(), 79);
    // The fixed sizes of two tooltip tables used elsewhere.
    EXPECT_EQ(ToolsPanelTooltips().size(), 52u);
    EXPECT_EQ(PositioningTooltips().size(), 12u);
}

// Each accelerator reaches its command's entry (and no other), whatever window has the keys;
// entries without an accelerator answer to none.
TEST(MainWindow, EachAcceleratorReachesItsCommand) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    EnableLoadedCommands(*f.app);
    // Commands only return while busy, but each action's triggered signal still fires, which is
    // all the test needs.
    f.app->engine.busy = 1;  // the commands themselves do nothing meanwhile
    mw.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mw));
    struct Case {
        const char* keys;
        int32_t command;
        const char* text;
    };
    const Case cases[] = {
        {"Ctrl+O", kCmdOpen, "&Open Fisheyes"},
        {"Ctrl+N", kCmdInfo, "&Info"},
        {"Ctrl+Z", kCmdUndo, "&Undo"},
        {"Ctrl+A", kCmdAddLogo, "&Add the Logo"},
        {"Ctrl+S", kCmdSave, "&Save"},
        {"Alt+F4", kCmdExit, "&Exit"},
        {"F7", kCmdEmblemer, "Emblemer"},
        {"F8", kCmdSharpen, "Sharpen"},
        {"F9", kCmdGaussian, "Gaussian"},
        {"F6", kCmdAutoAlign, "Auto align"},
        {"Shift+F6", kCmdLevel, "Level"},
        {"Ctrl+T", kCmdOptions, "&Options"},
        {"Ctrl+C", kCmdSoundOff, "&Sound support OFF"},
        {"F1", kCmdHelpContents, "Contents"},
        {"Ctrl+F2", kCmdEquipmentDocument, "&Equipment documentation"},
        {"Ctrl+F3", kCmdQuickStart, "&Quick Start"},
        {"Ctrl+H", kCmdWebPage, "&Halvane on the Net"},
    };
    // Every action of the window, those of submenus included; each records its data value, the
    // command id, when triggered.
    QList<QAction*> all = mw.findChildren<QAction*>();
    int32_t reached = 0;
    for (QAction* a : all)
        QObject::connect(a, &QAction::triggered, &mw, [a, &reached] { reached = a->data().toInt(); });
    for (const Case& c : cases) {
        reached = 0;
        const QKeySequence keys(QString::fromLatin1(c.keys));
        // The keys go to the main window, which must be active (checked above) for shortcuts to
        // fire.
        QTest::keySequence(&mw, keys);
        EXPECT_EQ(reached, c.command) << c.keys;
        EXPECT_EQ(mw.CommandAction(c.command)->text(), QString::fromLatin1(c.text)) << c.keys;
    }
    int32_t withKeys = 0;
    for (QAction* a : all) withKeys += !a->shortcut().isEmpty();
    // The count of actions with any shortcut must equal the 17 cases, so no entry has a key not
    // listed here.
    EXPECT_EQ(withKeys, int32_t(std::size(cases)));
    f.app->engine.busy = 0;

    struct Sub {
        Popup popup;
        const char* title;
    };
    const Sub subs[] = {{Popup::File, "&File"},
                        {Popup::Modes, "&Modes"},
                        {Popup::Tools, "&Tools"},
                        {Popup::Options, "&Options"},
                        {Popup::Help, "&Help"},
                        {Popup::FisheyeMode, "&Fisheye mode"},
                        {Popup::ViewerSize, "&Viewer window size"},
                        {Popup::CompileOptions, "&Compile options"}};
    // Submenu titles keep their & markers.
    for (const Sub& s : subs) EXPECT_EQ(mw.Menu(s.popup)->title(), QString::fromLatin1(s.title)) << s.title;
}

// Reads the next message box of that name (title, text, icon) and closes it with `button`.
struct BoxSeen {
    // Set once the box was found; a test asserts it before trusting the other fields.
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// Scans the visible top-level widgets from a zero-time timer that runs inside the box's modal
// loop. The lambda captures `seen` by value as a pointer, so the struct must outlive the call that
// opens the box.
void ReadNextBox(const char* objectName, QMessageBox::StandardButton button, BoxSeen* seen) {
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == QLatin1String(objectName)) {
                *seen = {true, box->windowTitle(), box->text(), box->icon()};
                box->button(button)->click();
                return;
            }
        }
    });
}

TEST(MainWindow, InfoExitAndAboutBoxesCarryTheirTexts) {
    ShellFixture f;
    BoxSeen info;
    ReadNextBox("infoBox", QMessageBox::Ok, &info);
    Dispatch(*f.app, kCmdInfo);
    ASSERT_TRUE(info.shown);
    EXPECT_EQ(info.title, QStringLiteral("Info"));
    EXPECT_EQ(info.icon, QMessageBox::Information);
    // The Info text uses CR LF line ends; split on them it gives 10 lines.
    const QStringList lines = info.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("This is Reriradi, Ver 4.00"));
    EXPECT_EQ(lines[2], QString());
    const char* rest[] = {"System Requriments:",
                          "\tMin Screen Resolution 1024x768",
                          "\tMin CPU PII-233Mhz",
                          "\tMin 64Mb SDRAM",
                          "\tMin 4Mb VIDEORAM",
                          "______________________________________________",
                          "Support OS MS Windows 95,98,ME,2000,NT4,NT5,XP"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[3 + i], QString::fromLatin1(rest[i])) << i;
    // The rule line is 46 characters long.
    EXPECT_EQ(lines[8].size(), 46);
    // No bare LF: every \n must follow a \r.
    EXPECT_FALSE(info.text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    BoxSeen exitBox;
    ReadNextBox("exitQuestion", QMessageBox::No, &exitBox);
    Dispatch(*f.app, kCmdExit);
    ASSERT_TRUE(exitBox.shown);
    EXPECT_EQ(exitBox.title, QStringLiteral("Exit IDE"));
    EXPECT_EQ(exitBox.text, QStringLiteral("Are you sure?"));
    EXPECT_EQ(exitBox.icon, QMessageBox::Warning);

    QString aboutTitle;
    QSize aboutSize;
    // The About box is not matched as a QMessageBox; it is found by object name among top-level
    // widgets and closed directly.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("aboutBox")) {
                aboutTitle = w->windowTitle();
                aboutSize = w->size();
                w->close();
            }
    });
    Dispatch(*f.app, kCmdAbout);
    EXPECT_EQ(aboutTitle, QStringLiteral("HV TOOLS"));
    // Its size is fixed in dialog units, 220 by 210.
    EXPECT_EQ(aboutSize, DluSize(220, 210));
}

// A document or program that is not there is told in one box naming it; the program goes on.
TEST(MainWindow, HelpEntriesTellMissingDocuments) {
    // Each help document or program is missing from the fixture's folder, so each command must
    // show exactly one failure box.
    ShellFixture f;
    struct Case {
        int32_t command;
        const char* named;
    };
    for (const Case c : {Case{kCmdHelpContents, "hv_st.pdf"}, Case{kCmdEquipmentDocument, "equipment.pdf"},
                         Case{kCmdQuickStart, "quickstart.pdf"}, Case{kCmdEmblemer, "Emblemer"}}) {
        testing::FailureBoxCatcher boxes;
        Dispatch(*f.app, c.command);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.named;
        EXPECT_TRUE(boxes.boxes[0].text.contains(QLatin1String(c.named))) << boxes.boxes[0].text.toStdString();
        // The text also names the folder that was searched, which is the fixture's temporary
        // folder.
        EXPECT_TRUE(boxes.boxes[0].text.contains(f.dir.path())) << boxes.boxes[0].text.toStdString();
    }
    EXPECT_TRUE(f.window->isVisible());
}

// "&Enable line of the seam center" redraws the strip window's picture at once (not at the
// next pan): the canvas receives a paint event, with the lines on and off.
TEST(MainWindow, SeamLineToggleRepaintsTheStripPicture) {
    ShellFixture f;
    // The strip window needs a working size before it can be created.
    SetWorkingSize(f.app->engine, 120);
    QWidget* strip = CreateStripWindow(*f.app, f.window.get());
    strip->show();
    QCoreApplication::processEvents();
    QWidget* canvas = static_cast<StripWindow*>(strip)->Canvas();
    // Counts paint events on the canvas; returning false lets each paint go through as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    canvas->installEventFilter(&counter);
    for (const int32_t expected : {8, 0}) {
        counter.paints = 0;
        Dispatch(*f.app, kCmdSeamLine);
        EXPECT_EQ(f.app->seamLineOff, expected);
        // The repaint is queued, so events are processed before counting.
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << expected;
    }
    canvas->removeEventFilter(&counter);
    // The strip window is owned by the test here and deleted before the fixture is torn down.
    delete strip;
}

// Windows placed "at (x, y)" of the main window count from its client area, below the menu
// bar: the strip window's frame starts below the toolbar, not over it.
TEST(MainWindow, OwnedWindowsCountFromTheClientAreaBelowTheMenuBar) {
    ShellFixture f;
    QCoreApplication::processEvents();
    const QPoint origin = ClientOrigin(f.window.get());
    // ClientOrigin is the global position of the client widget's top-left corner, below the menu
    // bar.
    EXPECT_EQ(origin, f.window->Client()->mapToGlobal(QPoint(0, 0)));
    QWidget* strip = CreateStripWindow(*f.app, f.window.get());
    strip->show();
    // QTRY_COMPARE waits until the window system has placed the frame at 98, 19 dialog units from
    // that origin.
    QTRY_COMPARE(strip->windowHandle()->framePosition(), origin + DluPoint(98, 19));
    const QRect toolbar(f.window->ToolButton(kCmdOpen)->mapToGlobal(QPoint(0, 0)),
                        f.window->ToolButton(kCmdOpen)->size());
    // The frame top must lie below the Open button's bottom edge, so the strip window does not
    // cover the toolbar.
    EXPECT_GT(strip->windowHandle()->framePosition().y(), toolbar.bottom());
    delete strip;
}

}  // namespace
}  // namespace rr
