// Levelling the open set: a drag of the horizon turns the whole panorama about the horizontal
// axis it asks for, Tools > Level turns it back from the scene's edges, a scene without edges
// turns nothing and says so, and one Undo takes each step back.

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <cstdlib>

#include "desktop/commands/level_command.h"
#include "desktop/ids.h"
#include "desktop/platform/notice_box.h"
#include "desktop/windows/strip_window.h"
#include "sample_set_support.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ModalCatcher;
using testing::PanoramaWords;
using testing::ShellFixture;

// How far (rows, up positive) column `column` of `after` shows what the same column of
// `before` showed: the shift with the least difference over the middle rows.
int32_t VerticalShift(const PixelImage& before, const PixelImage& after, int32_t column) {
    int32_t best = 0;
    int64_t bestSum = -1;
    const int32_t h = before.height;
    for (int32_t s = -20; s <= 20; ++s) {
        int64_t sum = 0;
        for (int32_t y = h / 4; y < 3 * h / 4; ++y)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                const uint32_t a = before.At(column + dx, y), b = after.At(column + dx, y + s);
                for (int ch = 0; ch < 3; ++ch) sum += std::abs(int(a >> (8 * ch) & 255u) - int(b >> (8 * ch) & 255u));
            }
        if (bestSum < 0 || sum < bestSum) bestSum = sum, best = s;
    }
    return best;
}

// A rise asked for at one heading moves the scene there by that much, the opposite heading
// the other way, and the headings a quarter turn away hardly at all.
TEST(LevelCommand, HorizonTurnMovesTheSceneWhereAskedAndUndoTakesItBack) {
    ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    testing::OpenSampleSet(app, shots, 400, 320);  // N 320: 16 rows make 9 degrees
    const Engine& e = app.engine;
    const PixelImage before = e.panorama;
    const std::vector<uint32_t> words = PanoramaWords(e);
    const int32_t quarter = e.W / 4;
    struct Case {
        double heading;
    } const cases[] = {{90.0}, {200.0}};
    for (const Case& c : cases) {
        TurnHorizon(app, c.heading, 9.0);
        const int32_t at = int32_t(std::lround(c.heading / 360.0 * e.W));
        EXPECT_NEAR(VerticalShift(before, e.panorama, at), 16, 2) << c.heading;
        EXPECT_NEAR(VerticalShift(before, e.panorama, (at + 2 * quarter) % e.W), -16, 2) << c.heading;
        EXPECT_NEAR(VerticalShift(before, e.panorama, (at + quarter) % e.W), 0, 2) << c.heading;
        Dispatch(app, kCmdUndo);
        EXPECT_EQ(PanoramaWords(e), words) << c.heading;
    }
}

// A Ctrl drag in the strip window is such a turn, one Undo away; Level then finds the turn
// from the posts and the lines of the scene and takes most of it back.
TEST(LevelCommand, DragThenLevelComesBackToTheScene) {
    ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    testing::OpenSampleSet(app, shots, 400, 320);
    const Engine& e = app.engine;
    const double level = ScenePsnr(e.panorama);

    StripWindow strip(app, f.window.get());
    app.stripWindow = &strip;
    app.windows[kStripWindow].window = &strip;
    strip.resize(700, 400);
    strip.show();
    QWidget* canvas = strip.Canvas();
    const QPoint from(canvas->width() / 4, canvas->height() / 2);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, from + QPoint(0, -8));
    const double turned = ScenePsnr(e.panorama);
    EXPECT_LT(turned, level - 3.0) << level;
    EXPECT_TRUE(app.lastAlignment.valid);

    ModalCatcher catcher(kNoticeBoxName);
    Dispatch(app, kCmdLevel);
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_TRUE(catcher.texts[0].contains(QStringLiteral("to stand level"))) << catcher.texts[0].toStdString();
    const double levelled = ScenePsnr(e.panorama);
    EXPECT_GT(levelled, turned + 3.0) << level << " " << turned;
    // One Undo takes the levelling back (the drag before it stays).
    Dispatch(app, kCmdUndo);
    EXPECT_NEAR(ScenePsnr(e.panorama), turned, 1e-9);
    app.stripWindow = nullptr;
    app.windows[kStripWindow].window = nullptr;
}

// A scene of one colour has no edges: nothing turns and the notice says why.
TEST(LevelCommand, SceneWithoutEdgesTurnsNothing) {
    ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    testing::OpenSampleSet(app, shots);
    for (DecodedPicture& p : app.setPictures) std::fill(p.image.pixels.begin(), p.image.pixels.end(), 0x00808080u);
    ReopenDecodedSet(app.engine, app.settings, app.setPictures, app.setFrame);
    app.engine.busy = 0;
    const std::vector<uint32_t> words = PanoramaWords(app.engine);
    ModalCatcher catcher(kNoticeBoxName);
    Dispatch(app, kCmdLevel);
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_TRUE(catcher.texts[0].contains(QStringLiteral("Nothing turned"))) << catcher.texts[0].toStdString();
    EXPECT_EQ(PanoramaWords(app.engine), words);
    EXPECT_FALSE(app.lastAlignment.valid);
}

}  // namespace
}  // namespace rr
