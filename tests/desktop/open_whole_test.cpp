// A whole Open from the main window: the set dialog and the positioning dialog to a compiled
// panorama; and sets that cannot be opened, which leave the set already open as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>

#include <cstring>
#include <functional>
#include <random>

#include <sys/resource.h>
#include <unistd.h>

#include "core/settings/settings.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/windows/main_window.h"
#include "tests/core/scene_check.h"
#include "tests/desktop/open_fixtures.h"
#include "tests/desktop/shell_fixture.h"

namespace rr {
namespace {

// Opens the set listed first in `folder` through the dialogs, answering them; returns the
// text of the message shown ("" when none).
QString OpenThrough(App& app, const QString& folder, int32_t positioning = kPosStop) {
    app.settings.currentLoadDir = (folder + "/").toStdString();
    app.rememberedSelection = 0;
    auto message = std::make_shared<QString>();
    auto answered = testing::AnswerOpen(app, positioning, message);
    Dispatch(app, kCmdOpen);
    *answered = true;
    return *message;
}

// The sample set, as the command-line tool writes it, with the settings it comes with.
QString WriteSample(const QString& dir, const char* size) {
    QProcess cli;
    cli.start(RERIRADI_CLI, {"sample", "--size", size, dir});
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) return {};
    return dir;
}

TEST(WholeOpen, SampleSetCompilesIntoItsScene) {
    testing::ShellFixture shell;
    App& app = *shell.app;
    QTemporaryDir sample;
    ASSERT_FALSE(WriteSample(sample.path(), "396x300").isEmpty()) << "reriradi-cli sample failed";
    LoadAtStartup(app.settings, sample.path().toStdString());

    EXPECT_EQ(OpenThrough(app, sample.path()), "");

    EXPECT_EQ(app.engine.busy, 0);
    EXPECT_EQ(app.loading, 0);
    EXPECT_EQ(testing::VisibleSetDialog(), nullptr);
    ASSERT_NE(app.windows[kStripWindow].window, nullptr);
    EXPECT_TRUE(app.mainWindow->windowTitle().startsWith(" Sorvi ")) << app.mainWindow->windowTitle().toStdString();
    EXPECT_EQ(app.mainWindow->Label(kMainSizeLabel)->text(), " Size of fisheye:396 x 300 pixel");
    EXPECT_TRUE(app.mainWindow->CommandAction(kCmdSave)->isEnabled());
    // The same panorama as the command-line tool's: the scene, within the blending's error.
    const PixelImage& pano = app.engine.panorama;
    ASSERT_EQ(pano.width, 600);
    ASSERT_EQ(pano.height, 300);
    const auto m = testing::MatchScene(pano);
    EXPECT_LT(m.meanError, 3.0);
    EXPECT_LT(m.farFraction, 0.03) << m.meanError;
    for (const char* sound : {"name", "cont", "load", "ok", "mouse"})
        EXPECT_TRUE(shell.sounds.contains(sound)) << sound;
}

// Closing the positioning dialog abandons the new set quietly: no message, nothing busy, and
// the set open before stays as it was.
TEST(WholeOpen, ClosingThePositioningKeepsTheOpenSet) {
    testing::ShellFixture shell;
    App& app = *shell.app;
    QTemporaryDir good, dir;
    ASSERT_FALSE(WriteSample(good.path(), "264x216").isEmpty()) << "reriradi-cli sample failed";
    LoadAtStartup(app.settings, good.path().toStdString());
    ASSERT_EQ(OpenThrough(app, good.path()), "");
    for (const char* n : {"img_0041.jpg", "img_0042.jpg", "img_0043.jpg"})
        ASSERT_TRUE(testing::WriteDiscPicture(dir.filePath(n), 64, 48));
    const auto panorama = app.engine.panorama.pixels;
    const QString title = app.mainWindow->windowTitle(), size = app.mainWindow->Label(kMainSizeLabel)->text();

    EXPECT_EQ(OpenThrough(app, dir.path(), 0), "");
    EXPECT_EQ(app.positioningDone, 1);
    EXPECT_EQ(app.engine.busy, 0);
    EXPECT_EQ(app.loading, 0);
    EXPECT_EQ(app.engine.N, 216);
    EXPECT_TRUE(app.engine.panorama.pixels == panorama);
    EXPECT_EQ(app.mainWindow->windowTitle(), title);
    EXPECT_EQ(app.mainWindow->Label(kMainSizeLabel)->text(), size);
}

// Writes the first half of a disc picture, as a copy broken off in transfer.
bool WriteTruncated(const QString& path, int w, int h) {
    if (!testing::WriteDiscPicture(path, w, h)) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    return f.resize(f.size() / 2);
}

bool WriteRandomBytes(const QString& path) {
    std::mt19937 rng(5);
    QByteArray bytes(4096, 0);
    for (char& c : bytes) c = char(rng());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A set with a bad picture is refused before anything of the open set changes: the message
// names the picture and the reason; the panorama, the mask, the settings, the caption and
// Save stay as they were.
TEST(WholeOpen, BadPictureLeavesTheOpenSetAlone) {
    testing::ShellFixture shell;
    App& app = *shell.app;
    QTemporaryDir good;
    ASSERT_FALSE(WriteSample(good.path(), "264x216").isEmpty()) << "reriradi-cli sample failed";
    LoadAtStartup(app.settings, good.path().toStdString());
    ASSERT_EQ(OpenThrough(app, good.path()), "");
    ASSERT_EQ(app.engine.N, 216);

    struct Case {
        const char* name;
        std::function<bool(const QString& dir)> write;
        const char* badFile;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated first picture",
         [](const QString& d) {
             return WriteTruncated(d + "/img_0041.jpg", 160, 120) &&
                    testing::WriteDiscPicture(d + "/img_0042.jpg", 160, 120) &&
                    testing::WriteDiscPicture(d + "/img_0043.jpg", 160, 120);
         },
         "img_0041.jpg", "decoded"},
        {"random bytes second",
         [](const QString& d) {
             return testing::WriteDiscPicture(d + "/img_0041.jpg", 160, 120) && WriteRandomBytes(d + "/img_0042.jpg") &&
                    testing::WriteDiscPicture(d + "/img_0043.jpg", 160, 120);
         },
         "img_0042.jpg", "decoded"},
        {"smaller third",
         [](const QString& d) {
             return testing::WriteDiscPicture(d + "/img_0041.jpg", 1600, 1200) &&
                    testing::WriteDiscPicture(d + "/img_0042.jpg", 1600, 1200) &&
                    testing::WriteDiscPicture(d + "/img_0043.jpg", 1200, 900);
         },
         "img_0043.jpg", "1200 x 900 pixels, not the 1600 x 1200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bad;
        ASSERT_TRUE(c.write(bad.path()));
        const auto panorama = app.engine.panorama.pixels;
        const auto mask = app.engine.mask.pixels;
        const SettingsRecord live = app.settings.live;
        const QString title = app.mainWindow->windowTitle(), size = app.mainWindow->Label(kMainSizeLabel)->text();

        const QString message = OpenThrough(app, bad.path());
        EXPECT_TRUE(message.startsWith("Reriradi|")) << message.toStdString();
        EXPECT_TRUE(message.contains(c.badFile)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QFileInfo(bad.path()).absoluteFilePath())))
            << message.toStdString();

        EXPECT_EQ(app.engine.N, 216);
        EXPECT_TRUE(app.engine.panorama.pixels == panorama);
        EXPECT_TRUE(app.engine.mask.pixels == mask);
        EXPECT_EQ(std::memcmp(&app.settings.live, &live, sizeof live), 0);
        EXPECT_EQ(app.mainWindow->windowTitle(), title);
        EXPECT_EQ(app.mainWindow->Label(kMainSizeLabel)->text(), size);
        EXPECT_TRUE(app.mainWindow->CommandAction(kCmdSave)->isEnabled());
        EXPECT_EQ(app.engine.busy, 0);
        EXPECT_EQ(app.loading, 0);
    }
}

// The address space this process uses now, in bytes.
size_t AddressSpaceInUse() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return size_t(statm.readAll().split(' ').value(0).toULongLong()) * size_t(sysconf(_SC_PAGESIZE));
}

// A set whose working images do not fit in the memory left: a message, and the set already
// open stays as it was; the program goes on.
TEST(WholeOpen, SetTooLargeForTheMemoryLeavesTheOpenSetAlone) {
    testing::ShellFixture shell;
    App& app = *shell.app;
    QTemporaryDir good, big;
    ASSERT_FALSE(WriteSample(good.path(), "264x216").isEmpty()) << "reriradi-cli sample failed";
    LoadAtStartup(app.settings, good.path().toStdString());
    ASSERT_EQ(OpenThrough(app, good.path()), "");
    for (const char* n : {"img_0041.jpg", "img_0042.jpg", "img_0043.jpg"})
        ASSERT_TRUE(testing::WriteDiscPicture(big.filePath(n), 4000, 3000));
    const auto panorama = app.engine.panorama.pixels;
    const QString title = app.mainWindow->windowTitle();

    // Room for reading the three pictures (3 x 48 MB, with the readers' threads), not for the
    // working images of a 3000-pixel square beside them (about 400 MB more).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    const size_t inUse = AddressSpaceInUse();
    ASSERT_GT(inUse, 0u);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(inUse + 400u * 1024u * 1024u);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const QString message = OpenThrough(app, big.path());
    setrlimit(RLIMIT_AS, &before);

    EXPECT_TRUE(message.contains("not enough memory for a set of this size")) << message.toStdString();
    EXPECT_EQ(app.engine.N, 216);
    EXPECT_TRUE(app.engine.panorama.pixels == panorama);
    EXPECT_EQ(app.mainWindow->windowTitle(), title);
    EXPECT_EQ(app.engine.busy, 0);
    EXPECT_EQ(app.loading, 0);
}

}  // namespace
}  // namespace rr
