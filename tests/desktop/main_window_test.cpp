#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include "desktop/platform/dialog_units.h"
#include "core/engine/pipeline.h"
#include "desktop/commands/dispatch.h"
#include "desktop/windows/strip_window.h"
#include "desktop/tooltips.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ShellFixture;

// The commands that need a loaded set: grayed menu entries and disabled toolbar buttons.
constexpr int32_t kLoadedEntries[] = {429, 430, 410, 615, 618, 619, 616, 617};
constexpr int32_t kLoadedButtons[] = {410, 429, 430, 615};

TEST(MainWindow, StartsWithLoadedCommandsGrayedAndTheRestEnabled) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    for (int32_t c : kLoadedEntries) EXPECT_FALSE(mw.CommandAction(c)->isEnabled()) << c;
    EXPECT_FALSE(mw.Menu(Popup::ViewerSize)->menuAction()->isEnabled());
    for (int32_t c : {402, 409, 404, 522, 523, 444, 445, 614, 594, 478, 3020, 487, 405, 406, 407, 479, 442})
        EXPECT_TRUE(mw.CommandAction(c)->isEnabled()) << c;
    for (int32_t b : kLoadedButtons) EXPECT_FALSE(mw.ToolButton(b)->isEnabled()) << b;
    for (int32_t b : {402, 594, 614, 405}) EXPECT_TRUE(mw.ToolButton(b)->isEnabled()) << b;

    EnableLoadedCommands(*f.app);
    for (int32_t c : kLoadedEntries) EXPECT_TRUE(mw.CommandAction(c)->isEnabled()) << c;
    EXPECT_TRUE(mw.Menu(Popup::ViewerSize)->menuAction()->isEnabled());
    for (int32_t b : kLoadedButtons) EXPECT_TRUE(mw.ToolButton(b)->isEnabled()) << b;
}

TEST(MainWindow, CheckMarksAtCreationAreFixedAndRefreshFollowsTheRecord) {
    App app;
    app.settings.live.compileMode = 1;  // differs from the fixed marks
    app.settings.live.fisheyeMode = 2;
    app.settings.live.soundOff = 1;
    MainWindow mw(app);
    app.mainWindow = &mw;
    auto checked = [&](int32_t c) { return mw.CommandAction(c)->isChecked(); };
    EXPECT_TRUE(checked(522));
    EXPECT_FALSE(checked(523));
    EXPECT_TRUE(checked(512));
    for (int32_t c : {509, 510, 511, 513, 514}) EXPECT_FALSE(checked(c)) << c;
    EXPECT_TRUE(checked(445));
    EXPECT_FALSE(checked(444));
    EXPECT_TRUE(checked(478));
    EXPECT_TRUE(checked(3020));
    EXPECT_FALSE(checked(487));

    RefreshCheckMarks(app);
    EXPECT_TRUE(checked(444));
    EXPECT_FALSE(checked(445));
    EXPECT_FALSE(checked(522));
    EXPECT_TRUE(checked(523));
    EXPECT_TRUE(checked(487));
    app.mainWindow = nullptr;
}

TEST(MainWindow, EntriesAreAddressedByPositionCountingSeparators) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    struct Case { Popup popup; int position; int32_t command; };
    const Case cases[] = {
        {Popup::File, 1, 402},         {Popup::File, 3, 409},         {Popup::File, 7, 410},
        {Popup::File, 9, 404},         {Popup::Options, 3, 478},      {Popup::Options, 4, 3020},
        {Popup::Options, 9, 487},      {Popup::Options, 11, 488},     {Popup::CompileOptions, 1, 444},
        {Popup::CompileOptions, 3, 445},
        {Popup::FisheyeMode, 3, 523},  {Popup::ViewerSize, 6, 514},   {Popup::Help, 7, 442},
        {Popup::Tools, 4, 618},         {Popup::Tools, 5, 619},
    };
    for (const Case& c : cases) EXPECT_EQ(mw.Entry(c.popup, c.position), mw.CommandAction(c.command)) << c.command;
    EXPECT_TRUE(mw.Entry(Popup::File, 2)->isSeparator());
    EXPECT_EQ(mw.Entry(Popup::Modes, 2), mw.Menu(Popup::ViewerSize)->menuAction());
    EXPECT_EQ(mw.Entry(Popup::File, 10), nullptr);
    EXPECT_EQ(mw.CommandAction(487)->text(), QStringLiteral("&Sound support OFF"));
    EXPECT_EQ(mw.CommandAction(487)->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(mw.CommandAction(513)->text(), QStringLiteral("&Size 480x360"));
}

TEST(MainWindow, StatusLabelsCarryTheirTextsColoursAndPlaces) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    EXPECT_EQ(mw.Label(501)->text(), QStringLiteral("Image transformation"));
    EXPECT_EQ(mw.Label(501)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(mw.Label(441)->text(), QStringLiteral(" transform"));
    EXPECT_EQ(mw.Label(441)->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(mw.Label(441)->width(), 0);
    EXPECT_EQ(mw.Label(505)->text(), QStringLiteral(" Size of fisheye:"));
    EXPECT_EQ(mw.Label(505)->palette().color(QPalette::WindowText), QColor(255, 220, 20));
    EXPECT_EQ(mw.Label(504)->text(), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
    EXPECT_EQ(mw.Client()->size(), DluSize(678, 30));
    EXPECT_EQ(mw.ToolButton(614)->geometry(), DluRect(207, 1, 16, 16));

    mw.SetProgressWidth(112);
    EXPECT_EQ(mw.Label(441)->geometry(), DluRect(326, 1, 112, 8));
    mw.SetProgressLabel({255, 0, 0}, {255, 255, 255}, QStringLiteral(" Stitching"));
    EXPECT_EQ(mw.Label(441)->text(), QStringLiteral(" Stitching"));
    EXPECT_EQ(mw.Label(441)->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST(MainWindow, ExitQuestionNoKeepsTheProgramYesCloses) {
    ShellFixture f;
    bool shown = false;
    testing::AnswerNextBox("exitQuestion", QMessageBox::No, &shown);
    SystemClose(*f.app);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.app->asking, 0);
    EXPECT_EQ(f.app->exiting, 1);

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
    Dispatch(*f.app, 404);
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    f.app->asking = 0;

    f.sounds.clear();
    testing::AnswerNextBox("exitQuestion", QMessageBox::Yes, &shown);
    Dispatch(*f.app, 404);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.sounds.contains(QStringLiteral("exit")));
}

TEST(MainWindow, BusyFlagIgnoresCommandsAndTheCloseBox) {
    ShellFixture f;
    f.app->engine.busy = 1;
    f.sounds.clear();
    const SettingsRecord before = f.app->settings.live;
    Dispatch(*f.app, 445);
    Dispatch(*f.app, 487);
    f.window->CommandAction(478)->trigger();  // through the menu: the mark must not move
    EXPECT_EQ(f.app->settings.live.compileMode, before.compileMode);
    EXPECT_EQ(f.app->settings.live.soundOff, 0);
    EXPECT_TRUE(f.window->CommandAction(478)->isChecked());
    EXPECT_EQ(f.app->tooltipsOff, 0);
    EXPECT_TRUE(f.sounds.isEmpty());

    bool shown = false;
    testing::AnswerNextBox("exitQuestion", QMessageBox::Yes, &shown);
    f.window->close();
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f.window->isVisible());

    f.app->engine.busy = 0;
    f.window->CommandAction(478)->trigger();
    EXPECT_FALSE(f.window->CommandAction(478)->isChecked());
    EXPECT_EQ(f.app->tooltipsOff, 8);
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("mouse")});
}

TEST(MainWindow, SettingCommandsChangeTheRecordAndTheMarks) {
    ShellFixture f;
    App& app = *f.app;
    MainWindow& mw = *f.window;
    struct Case { int32_t command; int32_t SettingsRecord::*field; int32_t value; int32_t checked, unchecked; };
    const Case cases[] = {
        {444, &SettingsRecord::compileMode, 1, 444, 445},
        {445, &SettingsRecord::compileMode, 2, 445, 444},
        {522, &SettingsRecord::fisheyeMode, 1, 522, 523},
        {523, &SettingsRecord::fisheyeMode, 2, 523, 522},
    };
    for (const Case& c : cases) {
        Dispatch(app, c.command);
        EXPECT_EQ(app.settings.live.*c.field, c.value) << c.command;
        EXPECT_TRUE(mw.CommandAction(c.checked)->isChecked()) << c.command;
        EXPECT_FALSE(mw.CommandAction(c.unchecked)->isChecked()) << c.command;
    }
    Dispatch(app, 3020);
    EXPECT_EQ(app.seamLineOff, 8);
    EXPECT_FALSE(mw.CommandAction(3020)->isChecked());
    Dispatch(app, 3020);
    EXPECT_EQ(app.seamLineOff, 0);
    // Nothing of it reaches the settings file.
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("HV_ST.INI"))));
}

TEST(MainWindow, SoundOffSilencesEverySoundButTheSea) {
    ShellFixture f;
    App& app = *f.app;
    f.sounds.clear();
    Dispatch(app, 487);  // its own click still sounds: the switch comes after it
    EXPECT_EQ(app.settings.live.soundOff, 1);
    EXPECT_TRUE(f.window->CommandAction(487)->isChecked());
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("mouse")});
    f.sounds.clear();
    Dispatch(app, 444);
    PlaySound(app, "ok");
    PlaySound(app, "exit", /*wait=*/true);
    EXPECT_TRUE(f.sounds.isEmpty());
    PlaySoundLoop("ocean0");
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("ocean0")});
    f.sounds.clear();
    Dispatch(app, 487);  // silent click, then sounds are back
    EXPECT_EQ(app.settings.live.soundOff, 0);
    EXPECT_FALSE(f.window->CommandAction(487)->isChecked());
    PlaySound(app, "OK");
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("ok")});
}

TEST(MainWindow, ViewerSizeTableAndItsCommand) {
    struct Case { int32_t index; int32_t w, h; };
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
    Dispatch(app, 514);
    EXPECT_EQ(app.settings.live.viewerSize, 6);
    EXPECT_EQ(app.viewerWidth, 640);
    EXPECT_EQ(app.viewerHeight, 480);
    EXPECT_TRUE(f.window->CommandAction(514)->isChecked());
    EXPECT_FALSE(f.window->CommandAction(512)->isChecked());
    app.settings.live.viewerSize = 9;  // outside the table: nothing changes
    ApplyViewerSize(app);
    EXPECT_EQ(app.viewerWidth, 640);
    EXPECT_TRUE(f.window->CommandAction(514)->isChecked());
}

TEST(MainWindow, ToolbarTooltipsAnswerFromTheTableAndFallSilentWhenOff) {
    ShellFixture f;
    App& app = *f.app;
    MainWindow& mw = *f.window;
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(402)), QStringLiteral("&Open Fisheyes"));
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(430)), QStringLiteral("&Add the Logo"));
    EXPECT_EQ(TooltipText(app, &mw, mw.Label(501)), QStringLiteral(""));  // not listed
    EXPECT_EQ(TooltipDisplayText(QStringLiteral("&Open Fisheyes")), QStringLiteral("Open Fisheyes"));
    EXPECT_EQ(TooltipDisplayText(QStringLiteral("a && b")), QStringLiteral("a & b"));
    Dispatch(app, 478);
    EXPECT_TRUE(TooltipText(app, &mw, mw.ToolButton(402)).isNull());
    Dispatch(app, 478);
    EXPECT_EQ(TooltipText(app, &mw, mw.ToolButton(402)), QStringLiteral("&Open Fisheyes"));
}

TEST(MainWindow, GenericTooltipsCutLongTextsAndTakeTheFirstMatch) {
    App app;
    QWidget window;
    QWidget a(&window), b(&window);
    static const std::vector<TooltipEntry> table = {
        {1, "first"}, {1, "second"},
        {2, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"}};
    InstallTooltips(app, &window, table, [&](int32_t id) -> QWidget* { return id == 1 ? &a : &b; });
    EXPECT_EQ(TooltipText(app, &window, &a), QStringLiteral("first"));
    EXPECT_EQ(TooltipText(app, &window, &b).size(), 79);
    EXPECT_EQ(ToolsPanelTooltips().size(), 48u);
    EXPECT_EQ(PositioningTooltips().size(), 12u);
}

TEST(MainWindow, EveryMenuEntryHasItsTextAndAccelerator) {
    ShellFixture f;
    MainWindow& mw = *f.window;
    struct Case { int32_t command; const char* text; const char* keys; };
    const Case cases[] = {
        {402, "&Open Fisheyes", "Ctrl+O"},
        {409, "&Info", "Ctrl+N"},
        {429, "&Undo", "Ctrl+Z"},
        {430, "&Add the Logo", "Ctrl+A"},
        {410, "&Save", "Ctrl+S"},
        {404, "&Exit", "Alt+F4"},
        {522, "&Portait", ""},
        {523, "&Landscape", ""},
        {509, "&Size 300x224", ""},
        {510, "&Size 320x240", ""},
        {511, "&Size 360x270", ""},
        {512, "&Size 400x300", ""},
        {513, "&Size 480x360", ""},
        {514, "&Size 640x480", ""},
        {444, "&Compile automatic", ""},
        {445, "&Compile manual", ""},
        {614, "Emblemer", "F7"},
        {615, "Sharpen", "F8"},
        {618, "Gaussian", "F9"},
        {619, "Auto align", "F6"},
        {594, "&Options", "Ctrl+T"},
        {478, "&Enable tooltip help", ""},
        {3020, "&Enable line of the seam center", ""},
        {616, "&Load a user's INI file", ""},
        {617, "&Save a user's INI file", ""},
        {487, "&Sound support OFF", "Ctrl+C"},
        {488, "Save 360 &metadata", ""},
        {405, "Contents", "F1"},
        {406, "&Equipment documentation", "Ctrl+F2"},
        {407, "&Quick Start", "Ctrl+F3"},
        {479, "&Halvane on the Net", "Ctrl+H"},
        {442, "&About Reriradi", ""},
    };
    for (const Case& c : cases) {
        QAction* a = mw.CommandAction(c.command);
        ASSERT_NE(a, nullptr) << c.command;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.text)) << c.command;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.keys))) << c.command;
    }
    struct Sub { Popup popup; const char* title; };
    const Sub subs[] = {{Popup::File, "&File"}, {Popup::Modes, "&Modes"}, {Popup::Tools, "&Tools"},
                        {Popup::Options, "&Options"}, {Popup::Help, "&Help"},
                        {Popup::FisheyeMode, "&Fisheye mode"}, {Popup::ViewerSize, "&Viewer window size"},
                        {Popup::CompileOptions, "&Compile options"}};
    for (const Sub& s : subs) EXPECT_EQ(mw.Menu(s.popup)->title(), QString::fromLatin1(s.title)) << s.title;
}

// Reads the next message box of that name (title, text, icon) and closes it with `button`.
struct BoxSeen {
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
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
    Dispatch(*f.app, 409);
    ASSERT_TRUE(info.shown);
    EXPECT_EQ(info.title, QStringLiteral("Info"));
    EXPECT_EQ(info.icon, QMessageBox::Information);
    const QStringList lines = info.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("This is Reriradi, Ver 4.00"));
    EXPECT_EQ(lines[2], QString());
    const char* rest[] = {"System Requriments:", "\tMin Screen Resolution 1024x768", "\tMin CPU PII-233Mhz",
                          "\tMin 64Mb SDRAM", "\tMin 4Mb VIDEORAM", "______________________________________________",
                          "Support OS MS Windows 95,98,ME,2000,NT4,NT5,XP"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[3 + i], QString::fromLatin1(rest[i])) << i;
    EXPECT_EQ(lines[8].size(), 46);
    EXPECT_FALSE(info.text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    BoxSeen exitBox;
    ReadNextBox("exitQuestion", QMessageBox::No, &exitBox);
    Dispatch(*f.app, 404);
    ASSERT_TRUE(exitBox.shown);
    EXPECT_EQ(exitBox.title, QStringLiteral("Exit IDE"));
    EXPECT_EQ(exitBox.text, QStringLiteral("Are you sure?"));
    EXPECT_EQ(exitBox.icon, QMessageBox::Warning);

    QString aboutTitle;
    QSize aboutSize;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("aboutBox")) {
                aboutTitle = w->windowTitle();
                aboutSize = w->size();
                w->close();
            }
    });
    Dispatch(*f.app, 442);
    EXPECT_EQ(aboutTitle, QStringLiteral("HV TOOLS"));
    EXPECT_EQ(aboutSize, DluSize(220, 210));
}

TEST(MainWindow, HelpEntriesIgnoreMissingDocuments) {
    ShellFixture f;
    for (int32_t c : {405, 406, 407, 614}) Dispatch(*f.app, c);  // nothing there: nothing happens
    EXPECT_TRUE(f.window->isVisible());
}

// "&Enable line of the seam center" redraws the strip window's picture at once (not at the
// next pan): the canvas receives a paint event, with the lines on and off.
TEST(MainWindow, SeamLineToggleRepaintsTheStripPicture) {
    ShellFixture f;
    SetWorkingSize(f.app->engine, 120);
    QWidget* strip = CreateStripWindow(*f.app, f.window.get());
    strip->show();
    QCoreApplication::processEvents();
    QWidget* canvas = static_cast<StripWindow*>(strip)->Canvas();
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
        Dispatch(*f.app, 3020);
        EXPECT_EQ(f.app->seamLineOff, expected);
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << expected;
    }
    canvas->removeEventFilter(&counter);
    delete strip;
}

// Windows placed "at (x, y)" of the main window count from its client area, below the menu
// bar: the strip window's frame starts below the toolbar, not over it.
TEST(MainWindow, OwnedWindowsCountFromTheClientAreaBelowTheMenuBar) {
    ShellFixture f;
    QCoreApplication::processEvents();
    const QPoint origin = ClientOrigin(f.window.get());
    EXPECT_EQ(origin, f.window->Client()->mapToGlobal(QPoint(0, 0)));
    QWidget* strip = CreateStripWindow(*f.app, f.window.get());
    strip->show();
    QTRY_COMPARE(strip->windowHandle()->framePosition(), origin + DluPoint(98, 19));
    const QRect toolbar(f.window->ToolButton(402)->mapToGlobal(QPoint(0, 0)), f.window->ToolButton(402)->size());
    EXPECT_GT(strip->windowHandle()->framePosition().y(), toolbar.bottom());
    delete strip;
}

}  // namespace
}  // namespace rr
