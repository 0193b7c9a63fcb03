// The positioning dialog's buttons and labels, dragging and "save".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/engine/pipeline.h"
#include "core/fisheye/cutout.h"
#include "core/image/numerics.h"
#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/ids.h"
#include "desktop/tooltips.h"
#include "failure_box_support.h"
#include "tests/desktop/open_fixtures.h"

namespace rr {
namespace {

using testing::PointAppAt;
using testing::WriteDiscPicture;

TEST(FishNumber, FormatsLikeMinusHashPlusHash) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{35, "-35"}, {-35, "+35"}, {0, "-0"}, {1234, "-1234"}, {-20000, "+20000"}};
    for (const auto& c : cases) EXPECT_EQ(FishNumber(c.value), c.text) << c.value;
}

// A 960 x 720 picture decoded and sized as for the set's first picture (N = 720, s = 1.5).
struct PositioningFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<App> app = std::make_unique<App>();
    CircleDetection detected;
    std::unique_ptr<PositioningDialog> dialog;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        PointAppAt(*app, dir.path());
        app->engine.settings = &app->settings;
        PixelImage& pic = app->decoded.image;
        pic.Allocate(960, 720, 3);
        for (auto& p : pic.pixels) p = PackBGR(90, 120, 150);
        SetWorkingSize(app->engine, 720);
        app->settings.live.savedShiftX = 207;
        app->settings.live.savedShiftY = 6;
        app->settings.live.savedZoom = 0.967f;
        detected = CircleDetection{500, 350, 0.913f};
    }
    void Build() { dialog = std::make_unique<PositioningDialog>(*app, app->decoded.image, detected, nullptr); }
    // The picture: black with a white disc of diameter 0.9 times its short side in the middle.
    void UseDiscPicture(int32_t width, int32_t height) {
        PixelImage& pic = app->decoded.image;
        pic.Allocate(width, height, 3);
        const double r = 0.45 * std::min(width, height), cx = width / 2.0, cy = height / 2.0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                pic.At(x, y) = dx * dx + dy * dy <= r * r ? PackBGR(255, 255, 255) : PackBGR(0, 0, 0);
            }
    }
    QToolButton* Key(int id) { return dialog->findChild<QToolButton*>(QString::number(id)); }
};

// The position labels show shiftX - 240 and shiftY in landscape mode.
TEST_F(PositioningFixture, PositionLabelsFollowTheWindow) {
    Build();
    EXPECT_EQ(dialog->xLabel->text(), "X fish =+33");  // 207 - 240 = -33
    EXPECT_EQ(dialog->yLabel->text(), "Y fish =-6");
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.967");
    EXPECT_EQ(dialog->autoLockLabel->text(), "Auto Lock=Off");
    dialog->window.shiftX = 239;
    QTest::mouseClick(Key(kPosRight), Qt::LeftButton);  // RIGHT
    EXPECT_EQ(dialog->window.shiftX, 240);
    EXPECT_EQ(dialog->xLabel->text(), "X fish =-0");
    QTest::mouseClick(Key(kPosDown), Qt::LeftButton);  // DOWN
    EXPECT_EQ(dialog->yLabel->text(), "Y fish =-7");
}

TEST_F(PositioningFixture, PortraitLabelsShowShiftXAndShiftYMinus240) {
    app->settings.live.fisheyeMode = 1;
    Build();
    EXPECT_EQ(dialog->xLabel->text(), "X fish =-207");
    EXPECT_EQ(dialog->yLabel->text(), "Y fish =+234");
}

// With Auto Lock on, the window sits on the detected centre; one LEFT leaves it one pixel left
// of there and switches Auto Lock off, keeping the detected zoom.
TEST_F(PositioningFixture, MoveSwitchesAutoLockOff) {
    app->settings.live.autoLock = 1;
    Build();
    EXPECT_EQ(dialog->autoLockLabel->text(), "Auto Lock=On");
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.913");
    EXPECT_FLOAT_EQ(app->settings.live.savedZoom, 0.913f);
    const SquareWindow locked = WindowOnDetectedCentre(500, 350, 720, 720);
    EXPECT_EQ(dialog->window.shiftX, locked.shiftX);
    EXPECT_EQ(dialog->window.shiftY, locked.shiftY);
    QTest::mouseClick(Key(kPosLeft), Qt::LeftButton);  // LEFT
    EXPECT_EQ(app->settings.live.autoLock, 0);
    EXPECT_EQ(dialog->autoLockLabel->text(), "Auto Lock=Off");
    EXPECT_EQ(dialog->autoLockLabel->palette().color(QPalette::Window), QColor(120, 50, 20));
    EXPECT_EQ(dialog->window.shiftX, locked.shiftX - 1);
    EXPECT_EQ(dialog->window.shiftY, locked.shiftY);
    EXPECT_FLOAT_EQ(dialog->zoom, 0.913f);
    dialog->pane->repaint();  // a repaint no longer follows the detection
    EXPECT_EQ(dialog->window.shiftX, locked.shiftX - 1);

    QTest::mouseClick(Key(kPosAutoLock), Qt::LeftButton);  // BRIT: back on
    EXPECT_EQ(app->settings.live.autoLock, 1);
    EXPECT_EQ(dialog->window.shiftX, locked.shiftX);
}

// Zoom steps: 0.001 times the chosen step, float32 arithmetic, written to savedZoom at once.
TEST_F(PositioningFixture, ZoomStepsChangeZoomAndSavedZoom) {
    Build();
    EXPECT_TRUE(dialog->stepButtons[0]->isChecked());
    QTest::mouseClick(dialog->stepButtons[2], Qt::LeftButton);
    EXPECT_EQ(app->zoomStep, 3);
    QTest::mouseClick(Key(kPosZoomMore), Qt::LeftButton);  // DRIGHT
    EXPECT_EQ(dialog->zoom, 0.967f + 0.003f);
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.970");
    EXPECT_EQ(app->settings.live.savedZoom, dialog->zoom);
    QTest::mouseClick(dialog->stepButtons[1], Qt::LeftButton);
    QTest::mouseClick(Key(kPosZoomLess), Qt::LeftButton);  // DLEFT
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.968");
    // CENTER returns to the saved window and zoom (savedZoom moved with the steps).
    dialog->window.shiftX = 5;
    QTest::mouseClick(Key(kPosCentre), Qt::LeftButton);
    EXPECT_EQ(dialog->window.shiftX, 207);
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.968");
}

// "save" stores the window and zoom and writes the 608-byte HV_ST.INI; STOP ends with 1, the
// close command with -1.
TEST_F(PositioningFixture, SaveWritesSettingsAndStopEnds) {
    Build();
    dialog->window.shiftX = 300;
    dialog->window.shiftY = -4;
    testing::SoundLog sounds;
    QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
    EXPECT_EQ(app->settings.live.savedShiftX, 300);
    EXPECT_EQ(app->settings.live.savedShiftY, -4);
    const QFileInfo ini(dir.filePath("HV_ST.INI"));
    ASSERT_TRUE(ini.exists());
    EXPECT_EQ(ini.size(), 608);
    EXPECT_EQ(dialog->result, 0);
    QTest::mouseClick(Key(kPosStop), Qt::LeftButton);
    EXPECT_EQ(dialog->result, 1);
    dialog->result = 0;
    dialog->close();
    EXPECT_EQ(dialog->result, -1);
    EXPECT_EQ(sounds.names, (QStringList{"mouse", "load", "mouse"}));
}

// PositionFisheye runs the dialog modally and returns what it ended with: STOP keeps the window
// moved in it (1), the close command abandons the set (0); the busy flag is set only meanwhile.
TEST_F(PositioningFixture, PositionFisheyeReturnsTheDialogsResult) {
    struct Case {
        const char* name;
        bool stop;  // STOP, else the close command
    } const cases[] = {{"STOP", true}, {"close command", false}};
    const PixelImage shown = app->decoded.image;  // (the decoded picture is emptied afterwards)
    for (const Case& c : cases) {
        int32_t busyMeanwhile = -1;
        QTimer::singleShot(20, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("positioningDialog") && w->isVisible()) {
                    auto* d = static_cast<PositioningDialog*>(w);
                    busyMeanwhile = app->engine.busy;
                    d->Click(kPosRight);
                    d->Click(kPosDown);
                    if (c.stop)
                        d->Click(kPosStop);
                    else
                        d->close();
                }
        });
        SquareWindow window{1, 2};
        EXPECT_EQ(PositionFisheye(*app, shown, detected, window), c.stop ? 1 : 0) << c.name;
        EXPECT_EQ(busyMeanwhile, 1) << c.name;
        EXPECT_EQ(app->engine.busy, 0) << c.name;
        EXPECT_EQ(app->positioningDone, 1) << c.name;
        // From the saved window (207, 6), one pixel right and one down.
        EXPECT_EQ(window.shiftX, 208) << c.name;
        EXPECT_EQ(window.shiftY, 7) << c.name;
    }
}

// "save" into a program folder that cannot take HV_ST.INI says so once; the dialog stays.
TEST_F(PositioningFixture, SaveThatCannotWriteIsSaid) {
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app->settings.programDir = dir.filePath("file").toStdString();
    Build();
    dialog->window.shiftX = 250;
    testing::FailureBoxCatcher boxes;
    QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("HV_ST.INI")));
    EXPECT_EQ(app->settings.live.savedShiftX, 250);
    EXPECT_EQ(dialog->result, 0);
}

// The dialog's controls answer tip requests from the positioning table, silent while the
// tooltips are switched off.
TEST_F(PositioningFixture, TooltipsComeFromThePositioningTable) {
    Build();
    EXPECT_EQ(TooltipText(*app, dialog.get(), Key(kPosLeft)), " Moving left ");
    EXPECT_EQ(TooltipText(*app, dialog.get(), Key(kPosZoomMore)), " Increase focus distance ");
    EXPECT_EQ(TooltipText(*app, dialog.get(), dialog->yLabel), " Vertical position of fisheye circle ");
    EXPECT_EQ(TooltipText(*app, dialog.get(), dialog->zoomLabel), "");
    app->tooltipsOff = 8;
    EXPECT_TRUE(TooltipText(*app, dialog.get(), Key(kPosLeft)).isNull());
}

// The picture keeps its own aspect in the preview, as large as the 640 x 480 area (480 x 640 in
// portrait mode) allows and centred there; the square is 480 pixels unless the picture is wider
// than 4:3, and picture and square share one scale.
TEST_F(PositioningFixture, PictureKeepsItsAspectAndSharesTheSquaresScale) {
    const struct {
        int32_t width, height, mode;
        int32_t square;
        QPoint origin;
        QSize shown;
    } cases[] = {
        {960, 720, 0, 480, {0, 0}, {640, 480}},    // 4:3 fills the area
        {1440, 960, 0, 427, {0, 26}, {640, 427}},  // 3:2: bands above and below
        {720, 720, 0, 480, {80, 0}, {480, 480}},   // square: bands left and right
        {960, 1440, 1, 427, {26, 0}, {427, 640}},  // portrait 2:3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " mode " << c.mode);
        app->settings.live.fisheyeMode = c.mode;
        app->decoded.image.Allocate(c.width, c.height, 3);
        Build();
        PositioningPane* pane = dialog->pane;
        EXPECT_EQ(pane->SquarePixels(), c.square);
        EXPECT_EQ(pane->PictureOrigin(), c.origin);
        EXPECT_EQ(pane->PictureSize(), c.shown);
        // One scale for both axes and for the square.
        const float s = pane->Scale();
        EXPECT_NEAR(pane->PictureSize().width() * s, c.width, s);
        EXPECT_NEAR(pane->PictureSize().height() * s, c.height, s);
        EXPECT_NEAR(pane->SquarePixels() * s, pane->Side(), 0.5);
    }
}

// A 3:2 picture's round disc is drawn round (the old preview stretched every picture to 4:3,
// which made it an upright ellipse).
TEST_F(PositioningFixture, RoundDiscOfAWidePictureShowsRound) {
    UseDiscPicture(1440, 960);
    Build();
    const QImage shot = dialog->pane->grab().toImage();
    QRect lit;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) lit |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(lit.isEmpty());
    EXPECT_NEAR(lit.width(), 0.9 * 427, 3);
    EXPECT_LE(std::abs(lit.width() - lit.height()), 2) << lit.width() << " x " << lit.height();
}

// The keyboard works whichever control has the focus: the arrows move the window one pixel
// (ten with Shift), + and - step the zoom, Enter is STOP and Escape the close command.
TEST_F(PositioningFixture, KeyboardMovesZoomsStopsAndCancels) {
    Build();
    QWidget* focused = dialog->stepButtons[0];
    dialog->window.shiftX = 100;
    dialog->window.shiftY = 50;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int32_t x, y;
    } moves[] = {{Qt::Key_Right, Qt::NoModifier, 101, 50},
                 {Qt::Key_Left, Qt::ShiftModifier, 91, 50},
                 {Qt::Key_Down, Qt::NoModifier, 91, 51},
                 {Qt::Key_Up, Qt::ShiftModifier, 91, 41},
                 {Qt::Key_Right, Qt::ShiftModifier, 101, 41}};
    for (const auto& m : moves) {
        QTest::keyClick(focused, m.key, m.mods);
        EXPECT_EQ(dialog->window.shiftX, m.x) << m.key;
        EXPECT_EQ(dialog->window.shiftY, m.y) << m.key;
    }
    EXPECT_EQ(dialog->xLabel->text(), "X fish =+139");  // 101 - 240
    QTest::keyClick(focused, Qt::Key_Plus);
    EXPECT_EQ(dialog->zoom, 0.967f + 0.001f);
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.968");
    QTest::keyClick(focused, Qt::Key_Minus);
    EXPECT_EQ(dialog->zoomLabel->text(), "zoom=0.967");
    EXPECT_EQ(dialog->result, 0);
    testing::SoundLog sounds;
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(dialog->result, 1);
    dialog->result = 0;
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result, -1);
    EXPECT_EQ(sounds.names, (QStringList{"load", "mouse"}));
}

// Dragging with the left button centres the window on the pointer; with Shift it does not.
TEST_F(PositioningFixture, DraggingMovesTheWindowWithoutModifiers) {
    Build();
    QWidget* pane = dialog->pane;
    const QPoint origin = pane->contentsRect().topLeft();
    auto drag = [&](QPoint at, Qt::KeyboardModifiers mods) {
        QMouseEvent move(QEvent::MouseMove, QPointF(origin + at), pane->mapToGlobal(QPointF(origin + at)), Qt::NoButton,
                         Qt::LeftButton, mods);
        QApplication::sendEvent(pane, &move);
    };
    drag(QPoint(300, 250), Qt::NoModifier);
    EXPECT_EQ(dialog->window.shiftX, nint(60 * 1.5));
    EXPECT_EQ(dialog->window.shiftY, nint(10 * 1.5));
    drag(QPoint(100, 100), Qt::ShiftModifier);
    EXPECT_EQ(dialog->window.shiftX, 90);
    EXPECT_EQ(dialog->window.shiftY, 15);
}

// In a letterboxed 3:2 picture the window's centre still lands under the pointer.
TEST_F(PositioningFixture, DraggingInAWidePictureCentresTheWindowOnThePointer) {
    app->decoded.image.Allocate(1440, 960, 3);
    Build();
    PositioningPane* pane = dialog->pane;
    const QPoint origin = pane->contentsRect().topLeft() + pane->PictureOrigin();
    for (const QPoint at : {QPoint(300, 250), QPoint(20, 400), QPoint(600, 10)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(origin + at), pane->mapToGlobal(QPointF(origin + at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &move);
        const float s = pane->Scale();
        EXPECT_NEAR(dialog->window.shiftX + 480, at.x() * s, s) << at.x();
        EXPECT_NEAR(dialog->window.shiftY + 480, at.y() * s, s) << at.y();
    }
}

}  // namespace
}  // namespace rr
