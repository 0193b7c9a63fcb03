// The options dialog driven through its real controls: the conversions and limits of the
// number boxes, "Ok", "Cansel", "Default", "Current position", and the seam lists it sets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <functional>
#include <memory>

#include "core/render/render_file.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/dialogs/options_dialog.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/sound.h"
#include "failure_box_support.h"
#include "sample_set_support.h"
#include "shell_fixture.h"

namespace rr {
namespace {

// Every typed text goes through all three readers, and the cases give the expected results. Whole
// positions round to nearest with ties to even (-3.5 to -4, -2.5 to -2, 0.5 to 0, 1.5 to 2) and
// are held to 100 ("250" gives 100). Angles are held to [-2, 2] and distances to [0.8, 1.2].
// Leading spaces and trailing junk are skipped ("  12x" is 12, "1.05e" is 1.05). Text with no
// number, overflow ("1e400") and "inf" read as 0, 0 and the distance's lower end 0.8.
TEST(OptionsNumbers, ConversionsAndLimits) {
    // One typed text with the position, angle and distance each reader must make of it.
    struct Case {
        const char* text;
        int32_t xpos;
        float angle, distance;
    } const cases[] = {
        {"250", 100, 2.0f, 1.2f},  {"-3.5", -4, -2.0f, 0.8f},  {"-2.5", -2, -2.0f, 0.8f}, {"0.5", 0, 0.5f, 0.8f},
        {"1.5", 2, 1.5f, 1.2f},    {"1.1", 1, 1.1f, 1.1f},     {"abc", 0, 0.0f, 0.8f},    {"", 0, 0.0f, 0.8f},
        {"  12x", 12, 2.0f, 1.2f}, {"1e400", 0, 0.0f, 0.8f},   {"inf", 0, 0.0f, 0.8f},    {"-", 0, 0.0f, 0.8f},
        {".5e1", 5, 2.0f, 1.2f},   {"1.05e", 1, 1.05f, 1.05f},
    };
    // The text is passed as it stands, so each reader sees the same spaces and junk.
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(ReadXPosition(t), c.xpos) << c.text;
        EXPECT_FLOAT_EQ(ReadRotateAngle(t), c.angle) << c.text;
        EXPECT_FLOAT_EQ(ReadDistance(t), c.distance) << c.text;
    }
    // The lens is held to the range the circle detection accepts.
    const std::pair<const char*, float> lenses[] = {{"0", 0.2f},       {"-0.25", 0.2f}, {"1e30", 2.0f},
                                                    {"0.967", 0.967f}, {"abc", 0.2f},   {"2", 2.0f}};
    // The lens is held to [0.2, 2.0], and unreadable text gives the lower end: "-0.25" and "abc"
    // both give 0.2, "1e30" gives 2.0.
    for (const auto& [text, lens] : lenses) EXPECT_FLOAT_EQ(ReadLens(QString::fromUtf8(text)), lens) << text;
}

// Runs the options dialog on a bare App whose main window is a plain widget. The defaults are
// given a known seam index and folders, so Default and Cansel can be checked against them.
class OptionsTest : public ::testing::Test {
protected:
    // Builds a fresh App and main widget for each test, so no record carries over between tests.
    void SetUp() override {
        app_ = std::make_unique<App>();
        main_ = std::make_unique<QWidget>();
        // Fills the window table's main entry, so it is not null while the dialog runs.
        app_->windows[kMainWindow].window = main_.get();
        app_->settings.defaults.seamIndex = 1;
        SetFieldTextForTest(app_->settings.defaults.loadDir, "/start");
        SetFieldTextForTest(app_->settings.defaults.saveDir, "/start");
        // The dialog opens showing the defaults unless a test changes the live record before
        // WithDialog.
        app_->settings.live = app_->settings.defaults;
    }
    // Zero-fills the 260-char field, then copies at most 259 chars, so the last byte stays 0 and
    // the text is always terminated.
    static void SetFieldTextForTest(std::array<char, 260>& f, const char* s) {
        f.fill(0);
        std::strncpy(f.data(), s, 259);
    }

    // Opens the dialog and runs `steps` on it while it is shown; the steps must close it.
    void WithDialog(const std::function<void(QDialog*)>& steps) {
        // RunOptionsDialog blocks in its own event loop. The zero-delay timer fires inside that
        // loop, finds the dialog as the active modal widget and runs the steps. `ran` proves that
        // this happened.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // If no modal dialog shows, the lambda returns here and `ran` stays false, so the
            // check after RunOptionsDialog fails.
            ASSERT_NE(d, nullptr);
            ran = true;
            steps(d);
            // A step that fails an ASSERT returns early. This reject still runs, so
            // RunOptionsDialog returns.
            if (d->isVisible()) d->reject();  // never leave the test waiting
        });
        RunOptionsDialog(*app_);
        EXPECT_TRUE(ran);
    }
    // Controls are found by an objectName equal to their numeric id. Setting the text alone stores
    // nothing; the values are read only when a button such as Ok or Save is pressed.
    static void Type(QDialog* d, int id, const QString& text) {
        auto* e = d->findChild<QLineEdit*>(QString::number(id));
        ASSERT_NE(e, nullptr) << id;
        e->setText(text);
    }
    // Unlike Type and Press, this does not check for a missing box.
    static QString Text(QDialog* d, int id) { return d->findChild<QLineEdit*>(QString::number(id))->text(); }
    static void Press(QDialog* d, int id) {
        auto* b = d->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }

    std::unique_ptr<App> app_;
    std::unique_ptr<QWidget> main_;
};

// The typed values come back converted by the readers tested above: 250 becomes 100, -2.5 becomes
// -2, -7 becomes -2.0, 0.5 becomes 0.8, 1.5 becomes 1.2, and the lens 1e30 becomes 2.0, which is
// stored as savedZoom.
TEST_F(OptionsTest, OkStoresConvertedAndLimitedValues) {
    WithDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Options"));
        // Not resizable; the number lists are 30 units wide like the text boxes.
        EXPECT_EQ(d->minimumSize(), DluRect(90, 1, 400, 394).size());
        EXPECT_EQ(d->maximumSize(), DluRect(90, 1, 400, 394).size());
        for (int id : {kOptSeamList, kOptQualityList})
            EXPECT_EQ(d->findChild<QComboBox*>(QString::number(id))->geometry().width(), DluRect(67, 0, 30, 12).width())
                << id;
        QStringList seams;
        const QComboBox* seamList = d->findChild<QComboBox*>(QString::number(kOptSeamList));
        for (int i = 0; i < seamList->count(); ++i) seams << seamList->itemText(i);
        EXPECT_EQ(seams, (QStringList{".30", ".40", ".45", ".48"}));
        EXPECT_EQ(Text(d, kOptDistanceHorz), QStringLiteral("1.000"));
        EXPECT_EQ(Text(d, kOptDistanceVert), QStringLiteral("1.020"));
        Type(d, kOptXPosSorvi3, QStringLiteral("250"));
        Type(d, kOptXPosSorvi2, QStringLiteral("-2.5"));
        Type(d, kOptRotateAngle, QStringLiteral("-7"));
        Type(d, kOptDistanceHorz, QStringLiteral("0.5"));
        Type(d, kOptDistanceVert, QStringLiteral("1.5"));
        Type(d, kOptLens, QStringLiteral("1e30"));  // an absurd lens is held to its range
        // Seam index 2 is ".45". It reaches both the record and the engine.
        d->findChild<QComboBox*>(QString::number(kOptSeamList))->setCurrentIndex(2);
        // Compile list index 1 is stored as compileMode 2, and quality index 7 as jpegQuality 8.
        d->findChild<QComboBox*>(QString::number(kOptCompileList))->setCurrentIndex(1);
        d->findChild<QComboBox*>(QString::number(kOptQualityList))->setCurrentIndex(7);
        d->findChild<QPushButton*>(QString::number(kOptSoundOff))->setChecked(true);
        // Three hundred characters are cut to the 259 that fit before the terminator.
        // currentLoadDir gets the same cut text.
        Type(d, kOptLoadDir, QString(300, QLatin1Char('a')));
        Press(d, kOptOk);
        EXPECT_FALSE(d->isVisible());
    });
    const SettingsRecord& r = app_->settings.live;
    EXPECT_EQ(r.xPosSorvi3, 100);
    EXPECT_EQ(r.xPosSorvi2, -2);
    EXPECT_FLOAT_EQ(r.rotateAngle, -2.0f);
    EXPECT_FLOAT_EQ(r.distanceHorz, 0.8f);
    EXPECT_FLOAT_EQ(r.distanceVert, 1.2f);
    EXPECT_FLOAT_EQ(r.savedZoom, 2.0f);
    EXPECT_EQ(r.seamIndex, 2);
    EXPECT_EQ(app_->engine.seamIndex, 2);  // .45
    EXPECT_EQ(r.compileMode, 2);
    EXPECT_EQ(r.jpegQuality, 8);
    EXPECT_EQ(r.soundOff, 1);
    EXPECT_EQ(std::string(r.loadDir.data()), std::string(259, 'a'));
    EXPECT_EQ(app_->settings.currentLoadDir, std::string(259, 'a'));
}

// The help texts beside the distance boxes name the range the boxes take: a number below it is
// stored as its lower end, one above as its upper end, and both ends are kept as typed.
TEST_F(OptionsTest, DistanceHelpTextsNameTheRangeTheBoxesTake) {
    // Reads "[low to high]" from each help label. It checks that both ends read back unchanged and
    // that a value 0.05 outside either end is held to that end.
    WithDialog([](QDialog* d) {
        for (int id : {3503, 3504}) {
            auto* help = d->findChild<QLabel*>(QString::number(id));
            ASSERT_NE(help, nullptr) << id;
            const QRegularExpressionMatch range =
                QRegularExpression(QStringLiteral("\\[([0-9.]+) to ([0-9.]+)\\]")).match(help->text());
            ASSERT_TRUE(range.hasMatch()) << help->text().toStdString();
            const float low = range.captured(1).toFloat(), high = range.captured(2).toFloat();
            EXPECT_FLOAT_EQ(ReadDistance(range.captured(1)), low);
            EXPECT_FLOAT_EQ(ReadDistance(range.captured(2)), high);
            EXPECT_FLOAT_EQ(ReadDistance(QString::number(low - 0.05)), low);
            EXPECT_FLOAT_EQ(ReadDistance(QString::number(high + 0.05)), high);
        }
        d->reject();
    });
}

// The observer is set before the dialog opens, so "config" from opening is recorded first. The
// three "mouse" entries come from Default, Current position and the close box. The observer is
// cleared afterwards, so later tests record nothing here.
TEST_F(OptionsTest, OpeningPlaysConfigAndEveryButtonMouse) {
    QStringList played;
    SetSoundObserver([&](const QString& name, bool) {
        if (!name.isEmpty()) played << name;
    });
    WithDialog([](QDialog* d) {
        Press(d, kOptDefault);
        Press(d, kOptCurrentPosition);
        d->close();  // the close box sounds like "Cansel"
    });
    SetSoundObserver(nullptr);
    EXPECT_EQ(played, (QStringList{"config", "mouse", "mouse", "mouse"}));
}

// The live values differ from the defaults before opening. That Cansel afterwards still leaves the
// defaults (0, compileMode 1, "/start") shows that Default stores them into the live record at
// once, not only into the boxes.
TEST_F(OptionsTest, DefaultThenCanselLeavesTheDefaults) {
    app_->settings.live.xPosSorvi3 = 33;
    app_->settings.live.compileMode = 2;
    SetFieldTextForTest(app_->settings.live.saveDir, "/elsewhere");
    WithDialog([](QDialog* d) {
        EXPECT_EQ(Text(d, kOptXPosSorvi3), QStringLiteral("33"));
        Press(d, kOptDefault);
        EXPECT_TRUE(d->isVisible());  // Default keeps the dialog open...
        EXPECT_EQ(Text(d, kOptXPosSorvi3), QStringLiteral("0"));
        EXPECT_EQ(Text(d, kOptSaveDir), QStringLiteral("/start"));
        Type(d, kOptXPosSorvi3, QStringLiteral("50"));  // ...and Cansel drops what was typed
        Press(d, kOptCancel);
        EXPECT_FALSE(d->isVisible());
    });
    const SettingsRecord& r = app_->settings.live;
    EXPECT_EQ(r.xPosSorvi3, 0);
    EXPECT_EQ(r.compileMode, 1);
    EXPECT_EQ(std::string(r.saveDir.data()), "/start");
}

// Browse opens a second modal dialog and blocks until it closes. So the timer that rejects the
// browser must be queued before Press, and it fires inside the browser's own loop.
TEST_F(OptionsTest, CancelledFolderBrowserKeepsTheFolder) {
    WithDialog([](QDialog* d) {
        EXPECT_EQ(Text(d, kOptLoadDir), QStringLiteral("/start"));
        QTimer::singleShot(0, [d] {
            QWidget* browser = QApplication::activeModalWidget();
            ASSERT_NE(browser, nullptr);
            EXPECT_NE(browser, d);
            if (auto* b = qobject_cast<QDialog*>(browser)) b->reject();
        });
        Press(d, kOptBrowseLoad);
        EXPECT_EQ(Text(d, kOptLoadDir), QStringLiteral("/start"));
        Press(d, kOptOk);
    });
    EXPECT_EQ(std::string(app_->settings.live.loadDir.data()), "/start");
}

// Save stores the record, writes HV_ST.INI into programDir and refreshes the boxes from the stored
// values. Cansel after that does not undo it: xPosSorvi3 stays -4.
TEST_F(OptionsTest, SaveWritesTheSettingsFileAndKeepsTheDialogOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app_->settings.programDir = dir.path().toStdString();
    WithDialog([](QDialog* d) {
        Type(d, kOptXPosSorvi3, QStringLiteral("-3.5"));
        Type(d, kOptRotateAngle, QStringLiteral("-7"));
        Type(d, kOptDistanceHorz, QStringLiteral("abc"));
        Type(d, kOptLoadDir, QString());
        Press(d, kOptSave);
        EXPECT_TRUE(d->isVisible());
        // The boxes show what was stored, not what was typed.
        EXPECT_EQ(Text(d, kOptXPosSorvi3), QStringLiteral("-4"));
        EXPECT_EQ(Text(d, kOptRotateAngle), QStringLiteral("-2.000"));
        EXPECT_EQ(Text(d, kOptDistanceHorz), QStringLiteral("0.800"));
        Press(d, kOptCancel);
    });
    EXPECT_EQ(app_->settings.live.xPosSorvi3, -4);
    EXPECT_EQ(app_->settings.currentLoadDir, "");  // the empty text, as it stands
    QFile ini(dir.filePath(QStringLiteral("HV_ST.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    // The file is read raw: 608 bytes in all. Its first 4 bytes are xPosSorvi3 as an int32 in host
    // byte order, and byte 60 is the first byte of the empty loadDir.
    ASSERT_EQ(bytes.size(), 608);
    int32_t x3 = 0;
    std::memcpy(&x3, bytes.constData(), 4);
    EXPECT_EQ(x3, -4);
    EXPECT_EQ(bytes[60], '\0');  // empty loadDir
}

// "Save" into a folder that cannot take the file says so once, names HV_ST.INI and the reason,
// and the dialog stays open with the record stored in memory.
TEST_F(OptionsTest, SaveThatCannotWriteIsSaid) {
    // programDir is set to a regular file, so "file/HV_ST.INI" cannot be created and the system
    // reports "Not a directory". The record is still stored in memory, so the 7 survives Cansel.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app_->settings.programDir = dir.filePath(QStringLiteral("file")).toStdString();
    testing::FailureBoxCatcher boxes;
    WithDialog([](QDialog* d) {
        Type(d, kOptXPosSorvi3, QStringLiteral("7"));
        Press(d, kOptSave);
        EXPECT_TRUE(d->isVisible());
        Press(d, kOptCancel);
    });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Reriradi"));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("file/HV_ST.INI")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Not a directory")));
    EXPECT_EQ(app_->settings.live.xPosSorvi3, 7);
}

// Current position takes the engine's placements minus the nominal values noted beside them: 110 -
// 100 = 10 and 497 - 500 = -3. These are stored at once, so Cansel keeps them.
TEST_F(OptionsTest, CurrentPositionCapturesThePlacement) {
    Engine& e = app_->engine;
    e.N = 600;
    e.X3 = 110;  // nominal 100
    e.X2 = 497;  // nominal 500
    WithDialog([](QDialog* d) {
        Press(d, kOptCurrentPosition);
        EXPECT_EQ(Text(d, kOptXPosSorvi3), QStringLiteral("10"));
        EXPECT_EQ(Text(d, kOptXPosSorvi2), QStringLiteral("-3"));
        Press(d, kOptCancel);
    });
    EXPECT_EQ(app_->settings.live.xPosSorvi3, 10);
    EXPECT_EQ(app_->settings.live.xPosSorvi2, -3);
}

// InstallWindowHook gives both windows a tools panel. Ok with seam index 0 sets ".30" in each
// panel and in the engine. Default then brings back index 1 (".40") from the fixture's defaults,
// even though Cansel follows.
TEST_F(OptionsTest, SeamChoiceReachesEveryToolsPanel) {
    std::unique_ptr<QWidget> strip = std::make_unique<QWidget>();
    app_->windows[kStripWindow].window = strip.get();
    InstallWindowHook(*app_, kMainWindow);
    InstallWindowHook(*app_, kStripWindow);
    WithDialog([](QDialog* d) {
        d->findChild<QComboBox*>(QString::number(kOptSeamList))->setCurrentIndex(0);
        Press(d, kOptOk);
    });
    for (int i : {kMainWindow, kStripWindow})
        EXPECT_EQ(app_->windows[i].toolsPanel->Combo(kPanelSeamList)->currentText(), QStringLiteral(".30"));
    EXPECT_EQ(app_->engine.seamIndex, 0);  // .30
    // "Default" brings the panels' lists with the width in use back to the default entry.
    WithDialog([](QDialog* d) {
        Press(d, kOptDefault);
        Press(d, kOptCancel);
    });
    for (int i : {kMainWindow, kStripWindow})
        EXPECT_EQ(app_->windows[i].toolsPanel->Combo(604)->currentText(), QStringLiteral(".40"));
    EXPECT_EQ(app_->engine.seamIndex, 1);  // .40
    // The panels are freed by hand and their slots set to null, so the App, destroyed after, holds
    // no pointer to freed panels.
    delete app_->windows[kStripWindow].toolsPanel;
    delete app_->windows[kMainWindow].toolsPanel;
    app_->windows[kStripWindow].toolsPanel = app_->windows[kMainWindow].toolsPanel = nullptr;
}

// "native" is trimmed and matched without regard to case. Text with no number, negative numbers
// and 0 give 0. 8 is raised to 16, 1e9 is held to 65534, and 6001 is taken down to 6000. Each
// width, 0 and native included, must survive a round trip through SaveWidthText.
TEST(OptionsNumbers, SavedPanoramaWidth) {
    const std::pair<const char*, int32_t> cases[] = {
        {"2N", 0},      {"", 0},        {"abc", 0}, {" Native ", kNativeRenderWidth},
        {"6000", 6000}, {"6001", 6000}, {"8", 16},  {"1e9", 65534},
        {"-400", 0},    {"0", 0},
    };
    for (const auto& [text, width] : cases) {
        EXPECT_EQ(ReadSaveWidth(QString::fromUtf8(text)), width) << text;
        // What the box shows reads back as the same width.
        EXPECT_EQ(ReadSaveWidth(SaveWidthText(width)), width) << text;
    }
}

// The lens's projection chosen in the dialog: the camera values take it, the open set is
// compiled again with it, and one Undo takes it back; the save choices are kept for the run.
TEST(OptionsLens, ProjectionRecompilesTheSetAndUndoTakesItBack) {
    // Uses the full shell with the sample set open, so a new projection has a panorama to
    // recompile. The dialog is answered from a zero-delay timer, as in WithDialog.
    testing::ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    testing::OpenSampleSet(app, shots);
    const std::vector<uint32_t> panorama = testing::PanoramaWords(app.engine);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        auto* lens = d->findChild<QComboBox*>(QString::number(kOptProjectionList));
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(lens->currentText(), QStringLiteral("equidistant"));
        // Index 1 of the projection list is equisolid. Index 1 of the save render list sets
        // saveExact, and the lowercase "native" width reads as kNativeRenderWidth.
        lens->setCurrentIndex(1);
        d->findChild<QComboBox*>(QString::number(kOptSaveRenderList))->setCurrentIndex(1);
        d->findChild<QLineEdit*>(QString::number(kOptSaveWidth))->setText(QStringLiteral("native"));
        d->findChild<QPushButton*>(QString::number(kOptOk))->click();
    });
    RunOptionsDialog(app);
    ASSERT_TRUE(ran);
    EXPECT_EQ(app.settings.camera.projection, LensProjection::kEquisolid);
    EXPECT_TRUE(app.saveExact);
    EXPECT_EQ(app.saveWidth, kNativeRenderWidth);
    // A changed panorama shows the set was compiled again. After one Undo, both the projection and
    // every panorama word match the values from before the dialog.
    EXPECT_NE(testing::PanoramaWords(app.engine), panorama);
    Dispatch(app, kCmdUndo);
    EXPECT_EQ(app.settings.camera.projection, LensProjection::kEquidistant);
    EXPECT_EQ(testing::PanoramaWords(app.engine), panorama);
}

}  // namespace
}  // namespace rr
