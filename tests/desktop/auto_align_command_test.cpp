// Tools > Auto align on an open set: the search runs with its progress in the main window's
// progress bar, where Cancel (or Esc) stops it; only a better match is kept, the outcome is said
// in a notice box (a cancelled search only in the progress bar), and one Undo takes back
// everything the step changed, the stored start values included.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include <cstdlib>

#include "core/align/align.h"
#include "core/formats/jpeg_encoder.h"
#include "desktop/commands/auto_align_command.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/platform/notice_box.h"
#include "desktop/windows/main_window.h"
#include "sample_set_support.h"
#include "shell_fixture.h"

namespace rr {
namespace {

using testing::ModalCatcher;
using testing::PanoramaWords;
using testing::ShellFixture;
using testing::StopBy;

TEST(AutoAlignCommand, KeepsOnlyABetterMatchAndSaysWhatHappened) {
    struct Case {
        const char* name;
        double yaw2;        // picture 2 taken turned further right, degrees
        bool blank2;        // picture 2 black: nothing to compare
        StopBy stop;        // how the search is stopped once it runs
        bool applied;       // the found values are in force afterwards
        const char* words;  // in the notice; for a stopped search, in the progress bar
    };
    const Case cases[] = {
        {"shot turned", 2.0, false, StopBy::Nothing, true, "aligned"},
        {"Cancel pressed", 2.0, false, StopBy::CancelButton, false, " Align cancelled"},
        {"Esc pressed", 2.0, false, StopBy::EscKey, false, " Align cancelled"},
        {"blank picture", 0.0, true, StopBy::Nothing, false, "nothing changed"},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        App& app = *f.app;
        SampleShot shots[3];
        shots[1].yaw = c.yaw2;
        testing::OpenSampleSet(app, shots);
        if (c.blank2) {
            PixelImage& p = app.setPictures[1].image;
            std::fill(p.pixels.begin(), p.pixels.end(), 0u);
        }
        EXPECT_TRUE(f.window->CommandAction(kCmdAutoAlign)->isEnabled()) << c.name;
        const std::vector<uint32_t> panorama = PanoramaWords(app.engine);
        const SettingsRecord live = app.settings.live;
        const std::string camera = FormatCameraValues(app.settings.camera);

        ModalCatcher catcher(kNoticeBoxName, c.stop);
        Dispatch(app, kCmdAutoAlign);
        EXPECT_EQ(app.engine.busy, 0) << c.name;
        EXPECT_EQ(app.operation, nullptr) << c.name;
        EXPECT_TRUE(f.window->CancelButton()->isHidden()) << c.name;
        if (c.stop != StopBy::Nothing) {
            // Stopped while it searched: no box, the progress bar says it, the set as it was.
            EXPECT_EQ(catcher.stopped, 1) << c.name;
            EXPECT_TRUE(catcher.texts.empty()) << c.name;
            const QLabel* bar = f.window->Label(kMainProgressLabel);
            EXPECT_EQ(bar->text(), QLatin1String(c.words)) << c.name;
            EXPECT_GT(bar->width(), 0) << c.name << ": the words must show";
        } else {
            ASSERT_EQ(catcher.texts.size(), 1u) << c.name;
            EXPECT_TRUE(catcher.texts[0].contains(QLatin1String(c.words), Qt::CaseInsensitive))
                << c.name << ": " << catcher.texts[0].toStdString();
        }
        EXPECT_EQ(app.lastAlignment.valid, c.applied) << c.name;
        if (!c.applied) {
            EXPECT_EQ(PanoramaWords(app.engine), panorama) << c.name;
            EXPECT_EQ(FormatCameraValues(app.settings.camera), camera) << c.name;
            continue;
        }
        EXPECT_TRUE(catcher.texts[0].contains(QStringLiteral("Overlap mismatch"))) << c.name;
        EXPECT_NE(PanoramaWords(app.engine), panorama) << c.name;
        EXPECT_TRUE(app.settings.camera.shotsGiven) << c.name;
        EXPECT_GT(app.settings.camera.shot[1].heading, 120.5) << c.name;  // picture 2 found turned right

        // One Undo: the panorama and every stored value as before (the next set and a later
        // save of the settings files start from them).
        Dispatch(app, kCmdUndo);
        EXPECT_FALSE(app.lastAlignment.valid) << c.name;
        EXPECT_EQ(PanoramaWords(app.engine), panorama) << c.name;
        EXPECT_EQ(SerializeSettings(app.settings.live), SerializeSettings(live)) << c.name;
        EXPECT_EQ(FormatCameraValues(app.settings.camera), camera) << c.name;
        // A second Undo is the ordinary one: nothing previewed, nothing changes.
        Dispatch(app, kCmdUndo);
        EXPECT_EQ(PanoramaWords(app.engine), panorama) << c.name;
    }
}

// Picture 1's file names a fisheye the lens database knows: the search starts from that lens
// and the notice names it; whatever the fit, a result not applied changes nothing.
TEST(AutoAlignCommand, StartsFromTheLensPictureOneNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("fish_0001.jpg")).toStdString();
    ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    shots[1].yaw = 2.0;
    testing::OpenSampleSet(app, shots);
    std::string error;
    ASSERT_TRUE(SaveJpeg(app.setPictures[0].image, file, 90, &error)) << error;
    const std::string cmd =
        "exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 5D Mark III' "
        "'-LensModel=Sigma 8mm f/3.5 EX DG Circular' -FocalLength=8 '" +
        file + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    app.setFileNames[0] = file;
    const std::vector<uint32_t> panorama = PanoramaWords(app.engine);
    const std::string camera = FormatCameraValues(app.settings.camera);

    ModalCatcher catcher(kNoticeBoxName);
    Dispatch(app, kCmdAutoAlign);
    ASSERT_EQ(catcher.texts.size(), 1u);
    EXPECT_TRUE(catcher.texts[0].contains(QStringLiteral("Lens from the database: Sigma 8mm f/3.5 EX DG Circular")))
        << catcher.texts[0].toStdString();
    if (!app.lastAlignment.valid) {
        EXPECT_EQ(PanoramaWords(app.engine), panorama);
        EXPECT_EQ(FormatCameraValues(app.settings.camera), camera);
    }
}

// The notice's words for outcomes the search can give, without running it.
TEST(AutoAlignCommand, NoticeNamesTheOutcome) {
    AlignOutcome ran;
    ran.ran = true;
    ran.mismatchBefore = 4.0;
    ran.mismatchAfter = 1.5;
    ran.turnDegrees = 0.01;
    ran.found.camera.projection = LensProjection::kEquisolid;
    AlignOutcome few = ran;
    few.fewSamples = true;
    AlignOutcome doubtful = ran;
    doubtful.doubtful = true;
    doubtful.doubt = "pictures 2 and 3 are the same";
    AlignOutcome notRun;
    notRun.doubt = "the square is too small";
    struct Case {
        const AlignOutcome* outcome;
        bool applied;
        std::vector<const char*> words;
        std::string lens = {};  // the lens the database named as the start
    } const cases[] = {
        {&ran, true, {"aligned", "4.00 % \u2192 1.50 %", "equisolid (was equidistant)", "0.010"}},
        {&ran, false, {"did not match better", "nothing changed"}},
        {&few, true, {"few comparable pixels"}},
        {&doubtful, false, {"doubtful", "pictures 2 and 3 are the same", "nothing changed"}},
        {&notRun, false, {"could not search", "the square is too small"}},
        {&ran,
         true,
         {"aligned", "Lens from the database: Sigma 8mm f/3.5 EX DG Circular"},
         "Sigma 8mm f/3.5 EX DG Circular"},
        {&ran, false, {"nothing changed", "Lens from the database: Fisheye 6mm"}, "Fisheye 6mm"},
    };
    for (const Case& c : cases) {
        const QString text = AlignmentNotice(*c.outcome, c.applied, c.lens);
        for (const char* w : c.words) EXPECT_TRUE(text.contains(QString::fromUtf8(w))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("database")), !c.lens.empty()) << text.toStdString();
    }
}

}  // namespace
}  // namespace rr
