#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/engine/logo.h"
#include "core/engine/pipeline.h"
#include "core/formats/bmp_reader.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "core/render/render_file.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/save_commands.h"
#include "desktop/ids.h"
#include "desktop/platform/failure_message.h"
#include "desktop/windows/main_window.h"
#include "failure_box_support.h"
#include "sample_set_support.h"
#include "shell_fixture.h"
#include "view_test_support.h"

namespace rr {
namespace {

// Answers the next file dialog with `name` (or cancels it when name is empty).
void AnswerFileDialog(const QString& name) {
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

class SaveCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app_ = testing::MakeAppWithPanorama(200, 0x30);  // panorama 400 x 200
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    std::unique_ptr<App> app_;
    App& app() { return *app_; }
};

TEST_F(SaveCommands, NothingHappensBeforeTheViewsExist) {
    app().engine.viewsExist = 0;
    SaveImage(app(), dir.path(), 0);  // no dialog is shown: the call returns at once
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The name's ending chooses the writer regardless of case (.jpeg is a JPEG too); a name
// without any ending is a JPEG; another ending writes nothing and says so once.
TEST_F(SaveCommands, EndingChoosesTheWriter) {
    app().engine.viewsExist = 1;
    struct Case {
        const char* typed;
        const char* written;
        const char* kind;
    };
    const Case cases[] = {{"Pano.JPG", "Pano.JPG", "jpeg"},
                          {"pano.jpg", "pano.jpg", "jpeg"},
                          {"pano.Bmp", "pano.Bmp", "bmp"},
                          {"pano", "pano.jpg", "jpeg"},
                          {"pano.jpeg", "pano.jpeg", "jpeg"},
                          {"Pano.JPEG", "Pano.JPEG", "jpeg"},
                          {"pano.png", "", ""}};
    for (const auto& c : cases) {
        testing::FailureBoxCatcher boxes;
        AnswerFileDialog(Path(c.typed));
        SaveImage(app(), dir.path(), 0);
        if (std::string(c.kind).empty()) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << c.typed;
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.typed;
            EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8(c.typed))) << c.typed;
            EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(".jpg"))) << c.typed;
            continue;
        }
        EXPECT_TRUE(boxes.boxes.empty()) << c.typed;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(Path(c.written).toStdString(), bytes)) << c.typed;
        ASSERT_GE(bytes.size(), 2u);
        if (std::string(c.kind) == "jpeg")
            EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8) << c.typed;
        else
            EXPECT_TRUE(bytes[0] == 'B' && bytes[1] == 'M') << c.typed;
        QFile::remove(Path(c.written));
    }
}

// A file that cannot be written (its folder is a plain file, which holds even for root) gives
// one box titled with the program's name that names the file and the system's reason; nothing
// is written and the panorama and settings stay as they were.
TEST_F(SaveCommands, WriteFailureIsSaidOnceAndWritesNothing) {
    app().engine.viewsExist = 1;
    QFile blocker(Path("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const PixelWords before = app().engine.panorama.pixels;
    const SettingsRecord settingsBefore = app().settings.live;
    struct Case {
        const char* name;
        int32_t mode;
    };
    for (const Case& c :
         {Case{"notafolder/pano.jpg", 0}, Case{"notafolder/pano.bmp", 0}, Case{"notafolder/lens.INI", 1}}) {
        testing::FailureBoxCatcher boxes;
        AnswerFileDialog(Path(c.name));
        SaveImage(app(), dir.path(), c.mode);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        const testing::CaughtBox& box = boxes.boxes[0];
        EXPECT_EQ(box.title, QStringLiteral("Reriradi"));
        EXPECT_EQ(box.buttons, 1);
        EXPECT_TRUE(box.text.contains(Path(c.name))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("Not a directory"))) << box.text.toStdString();
        // The reason names the folder that cannot take the file.
        if (c.mode == 0) {
            EXPECT_TRUE(box.text.contains(QStringLiteral("The folder ") + Path("notafolder") +
                                          QStringLiteral(" cannot be written")))
                << box.text.toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notafolder")});
        EXPECT_EQ(app().engine.panorama.pixels, before);
    }
    EXPECT_EQ(app().settings.live.jpegQuality, settingsBefore.jpegQuality);
}

// A save over one of the set's own pictures (by its name or through a link to it) is refused
// with a box naming the file and the reason; the picture stays as it was.
TEST_F(SaveCommands, TheSetsOwnPicturesAreNeverWrittenOver) {
    app().engine.viewsExist = 1;
    QFile picture(Path("fish_0002.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("not really a picture");
    picture.close();
    ASSERT_TRUE(QFile::link(Path("fish_0002.jpg"), Path("alias.jpg")));
    app().setFileNames[1] = Path("fish_0002.jpg").toStdString();
    for (const char* name : {"fish_0002.jpg", "alias.jpg"}) {
        testing::FailureBoxCatcher boxes;
        AnswerFileDialog(Path(name));
        // The file dialog asks whether to replace the existing file: the person says yes.
        QTimer yes;
        QObject::connect(&yes, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (qobject_cast<QFileDialog*>(box->parentWidget())) box->button(QMessageBox::Yes)->click();
        });
        yes.start(20);
        SaveImage(app(), dir.path(), 0);
        ASSERT_EQ(boxes.boxes.size(), 1u) << name;
        EXPECT_TRUE(boxes.boxes[0].text.contains(Path(name))) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("It is one of the inputs (") + Path("fish_0002.jpg")))
            << boxes.boxes[0].text.toStdString();
        QFile again(Path("fish_0002.jpg"));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), QByteArray("not really a picture")) << name;
    }
}

TEST_F(SaveCommands, CancelWritesNothing) {
    app().engine.viewsExist = 1;
    AnswerFileDialog(QString());
    SaveImage(app(), dir.path(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A saved JPEG carries the logo band in its bottom rows.
TEST_F(SaveCommands, SavedJpegCarriesTheLogoBand) {
    app().engine.viewsExist = 1;
    PixelImage banner;
    banner.Allocate(80, 10, 2);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 80; ++x) banner.At(x, y) = 0x00F0F0F0u;
    PickLogo(app().logo, banner);
    BuildLogoBand(app().engine, app().logo);  // band 400 x 50
    ASSERT_EQ(app().logo.bandHeight, 50);
    AnswerFileDialog(Path("band.jpg"));
    SaveImage(app(), dir.path(), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(Path("band.jpg").toStdString(), bytes));
    DecodedPicture pic;
    ASSERT_TRUE(DecodePicture(pic, bytes));
    ASSERT_EQ(pic.image.width, 400);
    ASSERT_EQ(pic.image.height, 200);
    const uint32_t inBand = pic.image.At(200, 25), above = pic.image.At(200, 150);
    EXPECT_GT(RedOf(inBand), 0xE0);  // the light band
    EXPECT_LT(RedOf(above), 0x50);   // the dark panorama
}

// A saved JPEG describes itself as a 360 photo (GPano XMP after the JFIF segment) while the
// Options menu's check item is on, as it is at start; turned off, Save writes the encoder's
// file alone. The item is no part of the settings record.
TEST_F(SaveCommands, MetadataCheckItemDecidesThe360Description) {
    app().engine.viewsExist = 1;
    MainWindow mw(app());
    app().mainWindow = &mw;
    QAction* item = mw.CommandAction(kCmdPanoMetadata);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    auto saved = [&](const char* name) {
        AnswerFileDialog(Path(name));
        SaveImage(app(), dir.path(), 0);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadWholeFile(Path(name).toStdString(), bytes)) << name;
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string gpano = "http://ns.google.com/photos/1.0/panorama/";
    const std::string with = saved("with.jpg");
    EXPECT_NE(with.find(gpano), std::string::npos);
    EXPECT_NE(with.find("FullPanoWidthPixels=\"400\""), std::string::npos);

    const auto before = SerializeSettings(app().settings.live);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(app().panoMetadata);
    EXPECT_EQ(before, SerializeSettings(app().settings.live));
    const std::string without = saved("without.jpg");
    EXPECT_EQ(without.find(gpano), std::string::npos);
    ASSERT_GT(without.size(), 22u);
    EXPECT_EQ(uint8_t(without[20]), 0xFF);
    EXPECT_EQ(uint8_t(without[21]), 0xFE);  // the encoder's comment right after its APP0
    // The metadata sits between the two; the rest of the file is the same.
    EXPECT_EQ(with.substr(0, 20), without.substr(0, 20));
    EXPECT_EQ(with.substr(with.size() - (without.size() - 20)), without.substr(20));

    item->trigger();
    EXPECT_TRUE(app().panoMetadata);
    app().mainWindow = nullptr;
}

// A finished save says so in the main window, " Saved NAME" across the progress bar's frame; a
// failed one does not.
TEST_F(SaveCommands, FinishedSaveLeavesASavedNotice) {
    app().engine.viewsExist = 1;
    MainWindow mw(app());
    app().mainWindow = &mw;
    QLabel* notice = mw.Label(kMainProgressLabel);
    ASSERT_NE(notice, nullptr);
    AnswerFileDialog(Path("done.bmp"));
    SaveImage(app(), dir.path(), 0);
    EXPECT_EQ(notice->text(), QStringLiteral(" Saved done.bmp"));
    EXPECT_GT(notice->width(), notice->fontMetrics().horizontalAdvance(notice->text()));

    notice->setText(QStringLiteral(" transform"));
    QFile blocker(Path("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        testing::FailureBoxCatcher boxes;
        AnswerFileDialog(Path("notafolder/pano.jpg"));
        SaveImage(app(), dir.path(), 0);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_EQ(notice->text(), QStringLiteral(" transform"));
    app().mainWindow = nullptr;
}

// User settings files: saved with the current placement, loaded back (MOUSE is the GUI's).
TEST_F(SaveCommands, UserSettingsRoundTrip) {
    app().engine.viewsExist = 1;
    app().settings.live.jpegQuality = 3;
    AnswerFileDialog(Path("lens.INI"));
    SaveImage(app(), dir.path(), 1);
    EXPECT_EQ(QFileInfo(Path("lens.INI")).size(), 608);
    app().settings.live.jpegQuality = 8;
    AnswerFileDialog(Path("lens.INI"));
    LoadSettingsFile(app(), dir.path());
    EXPECT_EQ(app().settings.live.jpegQuality, 3);
}

// The camera values travel beside a user settings file (lens.CAM beside lens.INI) and beside
// HV_ST.INI: written when they say more than the record or a file is there already, read back
// with the record, the ideal lens when none is there.
TEST_F(SaveCommands, CameraValuesTravelBesideTheSettingsFiles) {
    app().engine.viewsExist = 1;
    app().settings.programDir = dir.path().toStdString();
    CameraValues camera;
    camera.projection = LensProjection::kEquisolid;
    camera.shotsGiven = true;
    camera.shot[1].heading = 121.25;

    // HV_ST.INI alone while the values are the ideal lens; then HV_ST.CAM, kept up to date.
    ASSERT_TRUE(WriteSettingsFileOrTell(app().settings, nullptr));
    EXPECT_FALSE(QFileInfo::exists(Path("HV_ST.CAM")));
    app().settings.camera = camera;
    ASSERT_TRUE(WriteSettingsFileOrTell(app().settings, nullptr));
    CameraValues back;
    std::string error;
    ASSERT_TRUE(ReadCameraFile(Path("HV_ST.CAM").toStdString(), back, error)) << error;
    EXPECT_EQ(FormatCameraValues(back), FormatCameraValues(camera));
    app().settings.camera = CameraValues{};
    ASSERT_TRUE(WriteSettingsFileOrTell(app().settings, nullptr));
    ASSERT_TRUE(ReadCameraFile(Path("HV_ST.CAM").toStdString(), back, error)) << error;
    EXPECT_TRUE(back.Neutral());

    // A user's INI file and its .CAM.
    app().settings.camera = camera;
    AnswerFileDialog(Path("lens.INI"));
    SaveImage(app(), dir.path(), 1);
    EXPECT_TRUE(QFileInfo::exists(Path("lens.CAM")));
    app().settings.camera = CameraValues{};
    AnswerFileDialog(Path("lens.INI"));
    LoadSettingsFile(app(), dir.path());
    EXPECT_EQ(FormatCameraValues(app().settings.camera), FormatCameraValues(camera));
    ASSERT_TRUE(QFile::remove(Path("lens.CAM")));
    AnswerFileDialog(Path("lens.INI"));
    LoadSettingsFile(app(), dir.path());
    EXPECT_TRUE(app().settings.camera.Neutral());
    // A damaged one is said, and the ideal lens is used.
    QFile damaged(Path("lens.CAM"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("projection = fisheye\n");
    damaged.close();
    app().settings.camera = camera;
    testing::FailureBoxCatcher boxes;
    AnswerFileDialog(Path("lens.INI"));
    LoadSettingsFile(app(), dir.path());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(Path("lens.CAM"))) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(app().settings.camera.Neutral());
}

// A user settings file of the wrong length resets the record to the defaults, says so, and the
// seam width in use follows the record.
TEST_F(SaveCommands, DamagedUserSettingsFileIsSaid) {
    app().engine.viewsExist = 1;
    app().settings.defaults.seamIndex = 0;
    app().settings.live.seamIndex = 3;
    app().engine.seamIndex = 3;
    QFile damaged(Path("short.INI"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("0123456789");
    damaged.close();
    testing::FailureBoxCatcher boxes;
    AnswerFileDialog(Path("short.INI"));
    LoadSettingsFile(app(), dir.path());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(Path("short.INI")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("10 bytes")));
    EXPECT_EQ(app().settings.live.seamIndex, 0);
    EXPECT_EQ(app().engine.seamIndex, 0);
}

// With a set open, Save writes the fine render of the engine's values: sharper than the
// engine's panorama against the scene, at the width asked for, as a 16-bit TIFF too; the exact
// option writes the engine's panorama byte for byte.
TEST(SaveFineRender, WritesTheRenderAtTheWidthAndTypeAsked) {
    testing::ShellFixture f;
    App& app = *f.app;
    SampleShot shots[3];
    testing::OpenSampleSet(app, shots);
    const Engine& e = app.engine;
    ASSERT_EQ(e.W, 480);
    RenderSource src;
    src.frame = app.setFrame;
    for (size_t k = 0; k < 3; ++k) src.pictures[k] = &app.setPictures[k].image;
    const int32_t native = NativeWidth(src, RenderValuesOf(e));
    struct Case {
        const char* name;
        bool exact;
        int32_t width;    // asked for
        int32_t written;  // width of the file
    } const cases[] = {
        {"fine.bmp", false, 0, 480},
        {"exact.bmp", true, 0, 480},
        {"wide.jpg", false, 600, 600},
        {"deep.tif", false, 0, 480},
        {"native.jpg", false, kNativeRenderWidth, native},
    };
    const QString dir = f.dir.path();
    const double enginePsnr = ScenePsnr(e.panorama);
    for (const Case& c : cases) {
        app.saveExact = c.exact;
        app.saveWidth = c.width;
        testing::FailureBoxCatcher boxes;
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        AnswerFileDialog(path);
        SaveImage(app, dir, 0);
        EXPECT_TRUE(boxes.boxes.empty()) << c.name;
        EXPECT_EQ(e.busy, 0) << c.name;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(path.toStdString(), bytes)) << c.name;
        const std::string name = c.name;
        if (name.ends_with(".tif")) {
            ASSERT_GT(bytes.size(), size_t(6) * 480 * 240) << c.name;  // 16 bits a channel
            EXPECT_TRUE(bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42) << c.name;
            continue;
        }
        PixelImage image;
        if (name.ends_with(".bmp")) {
            ASSERT_TRUE(ReadBmp(bytes.data(), bytes.size(), image)) << c.name;
        } else {
            DecodedPicture pic;
            ASSERT_TRUE(DecodePicture(pic, bytes)) << c.name;
            image = pic.image;
        }
        EXPECT_EQ(image.width, c.written) << c.name;
        EXPECT_EQ(image.height, c.written / 2) << c.name;
        if (c.exact) {
            EXPECT_EQ(bytes, BmpFileBytes(e.panorama)) << c.name;
        } else if (name.ends_with(".bmp")) {
            EXPECT_GT(ScenePsnr(image), enginePsnr + 1.0) << c.name;
        }
    }
    app.saveExact = false;
    app.saveWidth = 6000;  // long enough a render to be cancelled midway

    // Cancel while it renders: nothing written, no box; the progress bar says it.
    testing::FailureBoxCatcher boxes;
    testing::ModalCatcher cancel("none", testing::StopBy::CancelButton);
    AnswerFileDialog(dir + QStringLiteral("/cancelled.jpg"));
    SaveImage(app, dir, 0);
    EXPECT_EQ(cancel.stopped, 1);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/cancelled.jpg")));
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*cancelled*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(f.window->Label(kMainProgressLabel)->text(), QStringLiteral(" Save cancelled"));
    EXPECT_EQ(app.engine.busy, 0);
}

}  // namespace
}  // namespace rr
