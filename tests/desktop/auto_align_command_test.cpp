// Tools > Auto align on a loaded set: the values it finds show in the engine and the live
// settings, and one Undo puts the Sorvis and values back as they were.

#include <gtest/gtest.h>

#include <QLabel>

#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/windows/main_window.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ShellFixture;

TEST(AutoAlignCommand, AlignsTheSetAndOneUndoTakesItBack) {
    ShellFixture f;
    App& app = *f.app;
    Engine& e = app.engine;
    const SampleLens lens = MakeSampleLens(300, 240);
    app.settings.live = SampleSettings(lens, app.settings.live);
    e.seamWidth = SeamWidthOfIndex(app.settings.live.seamIndex);
    SampleShot shots[3];
    shots[1].yaw = 2.0;
    LoadSampleSet(e, app.settings, lens, shots);
    CompileLoadedSet(e, app.settings);
    e.viewsExist = 1;
    EnableLoadedCommands(app);
    EXPECT_TRUE(f.window->CommandAction(kCmdAutoAlign)->isEnabled());

    const int32_t x3 = e.X3, y2 = e.Y2, y3 = e.Y3;
    // The panorama from row 2 up: rows 0 and 1 keep whatever a placement at row 0 left there,
    // as after moving a Sorvi down and up again by hand.
    auto upper = [&] {
        return std::vector<uint32_t>(e.panorama.pixels.begin() + 2 * e.W,
                                     e.panorama.pixels.begin() + size_t(e.W) * e.H);
    };
    const PixelWords master2 = e.master[1].pixels;
    const std::vector<uint32_t> panorama = upper();
    Dispatch(app, kCmdAutoAlign);
    EXPECT_EQ(e.busy, 0);
    EXPECT_EQ(e.Y2, 0);  // by default Sorvi 2 sits a row above Sorvi 1
    EXPECT_EQ(e.Y3, 0);
    EXPECT_GT(e.X3, x3);                                      // picture 2 (Sorvi 3) was taken turned further right
    EXPECT_EQ(app.settings.live.xPosSorvi3, e.X3 - 240 / 6);  // captured as the panel's save does
    EXPECT_TRUE(f.window->Label(kMainProgressLabel)->text().contains(QStringLiteral("Aligned")))
        << f.window->Label(kMainProgressLabel)->text().toStdString();
    EXPECT_NE(upper(), panorama);
    EXPECT_TRUE(app.lastAlignment.valid);  // the program's state holds the step back

    Dispatch(app, kCmdUndo);
    EXPECT_FALSE(app.lastAlignment.valid);
    EXPECT_EQ(e.X3, x3);
    EXPECT_EQ(e.Y2, y2);
    EXPECT_EQ(e.Y3, y3);
    EXPECT_EQ(e.master[1].pixels, master2);
    EXPECT_EQ(upper(), panorama);
    // A second Undo is the ordinary one: nothing previewed, nothing changes.
    Dispatch(app, kCmdUndo);
    EXPECT_EQ(upper(), panorama);
}

}  // namespace
}  // namespace rr
