// The fisheye set dialog: listing, preview, automatic and manual naming, refusals, and the
// choice of a set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/dialogs/set_dialog.h"
#include "desktop/ids.h"
#include "tests/desktop/open_fixtures.h"

namespace rr {
namespace {

using testing::AnswerOpen;
using testing::PointAppAt;
using testing::WriteDiscPicture;
using testing::WriteJunk;

QStringList ListTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

bool IsRed(const QLabel* l) { return l->palette().color(QPalette::WindowText) == QColor(255, 0, 0); }

struct SetDialogFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<App> app = std::make_unique<App>();
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        PointAppAt(*app, dir.path());
        app->engine.settings = &app->settings;
    }
    QString At(const QString& name) const { return dir.filePath(name); }
    std::unique_ptr<FisheyeSetDialog> Open() {
        auto d = std::make_unique<FisheyeSetDialog>(*app, nullptr);
        d->FillList();
        return d;
    }
};

// Only .jpg and .tif names whose part before the first "." is longer than four characters and
// ends in a digit are listed, lower-cased and sorted; the case of the extension does not matter.
TEST_F(SetDialogFixture, ListsFisheyePicturesByTheListingRule) {
    for (const char* n : {"img_0041.jpg", "IMG_0042.JPG", "img_0043.jpg", "0041.jpg", "panorama.jpg", "b_0001.tif",
                          "notes_0001.txt", "a_0009.jpeg", "c_0001.x.jpg"})
        ASSERT_TRUE(WriteJunk(At(n)));
    auto d = Open();
    EXPECT_EQ(ListTexts(d->list),
              (QStringList{"b_0001.tif", "c_0001.x.jpg", "img_0041.jpg", "img_0042.jpg", "img_0043.jpg"}));
    EXPECT_EQ(d->dirLabel->text(), dir.path() + "/");
}

// Selecting picture 41 of a complete set previews it and names 42 and 43 in blue; picture 42
// lacks 44, whose label turns red, and Open is refused.
TEST_F(SetDialogFixture, AutomaticNamingMarksMissingPicturesAndRefusesOpen) {
    ASSERT_TRUE(WriteDiscPicture(At("IMG_0041.JPG"), 64, 48));
    ASSERT_TRUE(WriteDiscPicture(At("img_0042.jpg"), 64, 48));
    ASSERT_TRUE(WriteDiscPicture(At("img_0043.jpg"), 64, 48));
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    EXPECT_EQ(d->sizeLabel->text(), "Size of Fisheye: 64x48");
    EXPECT_EQ(d->names[0]->text(), " img_0041.jpg");
    EXPECT_EQ(d->names[1]->text(), " img_0042.jpg");
    EXPECT_EQ(d->names[2]->text(), " img_0043.jpg");
    EXPECT_FALSE(IsRed(d->names[1]) || IsRed(d->names[2]));
    EXPECT_EQ(d->missing, 0);
    EXPECT_EQ(app->rememberedSelection, 1);

    d->list->setCurrentRow(1);  // img_0042.jpg: the selection change runs on its own
    EXPECT_EQ(d->names[2]->text(), " img_0044.jpg");
    EXPECT_TRUE(IsRed(d->names[2]));
    EXPECT_FALSE(IsRed(d->names[1]));
    EXPECT_EQ(d->missing, 1);
    testing::SoundLog sounds;
    QTest::mouseClick(d->openButton, Qt::LeftButton);
    EXPECT_NE(d->result(), QDialog::Accepted) << "Open must be refused while a picture is missing";
    EXPECT_EQ(sounds.names, QStringList{"tagain"});

    d->list->setCurrentRow(0);
    QTest::mouseClick(d->openButton, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(QString::fromStdString(d->Choice().setName), At("img_0041.jpg"));
    EXPECT_EQ(QString::fromStdString(d->Choice().pictures[0]), At("img_0041.jpg"));
    EXPECT_EQ(QString::fromStdString(d->Choice().pictures[2]), At("img_0043.jpg"));
}

// In portrait mode the preview picture is turned: 64 x 48 reads 48 x 64.
TEST_F(SetDialogFixture, PortraitTurnsThePreview) {
    ASSERT_TRUE(WriteDiscPicture(At("img_0041.jpg"), 64, 48));
    app->settings.live.fisheyeMode = 1;
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    EXPECT_EQ(d->sizeLabel->text(), "Size of Fisheye: 48x64");
    // A 48 x 64 picture fills the height of a 180 x 160 pane, centred.
    EXPECT_EQ(SetPreviewPane::TargetRect(48, 64, 180, 160), QRect(30, 0, 120, 160));
    // 180 / (4/3 as float32) is exactly 135.0f, so y = nint(12.5) = 12 (halves to even).
    EXPECT_EQ(SetPreviewPane::TargetRect(64, 48, 180, 160), QRect(0, 12, 180, 135));
}

// Manual naming: the Pic. buttons take the selected name; Open is refused until all three
// labels are filled, and accepted as soon as they are.
TEST_F(SetDialogFixture, ManualNamingNeedsThreePictures) {
    for (const char* n : {"img_0041.jpg", "img_0052.jpg", "img_0063.jpg"}) ASSERT_TRUE(WriteDiscPicture(At(n), 32, 24));
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    QTest::mouseClick(d->autoBox, Qt::LeftButton);
    ASSERT_EQ(d->automatic, 0);
    for (QLabel* l : d->names) EXPECT_TRUE(l->text().isEmpty());
    for (QPushButton* b : d->picButtons) EXPECT_TRUE(b->isEnabled());

    d->list->setCurrentRow(0);
    QTest::mouseClick(d->picButtons[0], Qt::LeftButton);
    d->list->setCurrentRow(2);
    QTest::mouseClick(d->picButtons[1], Qt::LeftButton);
    QTest::mouseClick(d->openButton, Qt::LeftButton);
    EXPECT_NE(d->result(), QDialog::Accepted);
    d->list->setCurrentRow(1);
    QTest::mouseClick(d->picButtons[2], Qt::LeftButton);
    QTest::mouseClick(d->openButton, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->names[1]->text(), "img_0063.jpg");
    // The three names in the order the Pic. buttons gave them; no set name in manual mode.
    EXPECT_EQ(QString::fromStdString(d->Choice().pictures[0]), At("img_0041.jpg"));
    EXPECT_EQ(QString::fromStdString(d->Choice().pictures[1]), At("img_0063.jpg"));
    EXPECT_EQ(QString::fromStdString(d->Choice().pictures[2]), At("img_0052.jpg"));
    EXPECT_TRUE(d->Choice().setName.empty());
    d->setResult(QDialog::Rejected);

    QTest::mouseClick(d->autoBox, Qt::LeftButton);
    EXPECT_EQ(d->automatic, 1);
    for (QPushButton* b : d->picButtons) EXPECT_FALSE(b->isEnabled());
}

// A picture that cannot be decoded leaves the previous preview as it was (also not turned).
TEST_F(SetDialogFixture, UndecodablePictureKeepsThePreviousPreview) {
    ASSERT_TRUE(WriteDiscPicture(At("img_0041.jpg"), 64, 48));
    ASSERT_TRUE(WriteJunk(At("img_0042.jpg")));
    app->settings.live.fisheyeMode = 1;
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    d->list->setCurrentRow(1);
    EXPECT_EQ(d->sizeLabel->text(), "Size of Fisheye: 48x64");
    EXPECT_EQ(app->decoded.image.width, 48);
    EXPECT_EQ(app->decoded.image.height, 64);
}

// Browse moves the dialog to another folder: its list, label and preview follow.
TEST_F(SetDialogFixture, BrowseListsTheChosenFolder) {
    ASSERT_TRUE(WriteDiscPicture(At("img_0041.jpg"), 64, 48));
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    ASSERT_TRUE(WriteDiscPicture(At("other/dsc_0007.jpg"), 40, 30));
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    const QString other = At("other");
    QTimer::singleShot(50, [other] {
        if (auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            fd->setDirectory(other);
            QMetaObject::invokeMethod(fd, "accept");
        }
    });
    QTest::mouseClick(d->findChild<QPushButton*>(QString::number(kSetBrowse)), Qt::LeftButton);
    EXPECT_EQ(QString::fromStdString(app->settings.currentLoadDir), other + "/");
    EXPECT_EQ(d->dirLabel->text(), other + "/");
    EXPECT_EQ(ListTexts(d->list), QStringList{"dsc_0007.jpg"});
    EXPECT_EQ(d->sizeLabel->text(), "Size of Fisheye: 40x30");
    EXPECT_TRUE(IsRed(d->names[1]));
}

// Browse to a folder without pictures: the size and the names of the folder left behind go,
// and Open is refused.
TEST_F(SetDialogFixture, BrowseToAnEmptyFolderClearsTheNamesAndSize) {
    ASSERT_TRUE(WriteDiscPicture(At("img_0041.jpg"), 64, 48));
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    auto d = Open();
    d->SelectEntry(1);
    d->SelectionChange();
    ASSERT_FALSE(d->sizeLabel->text().isEmpty());
    ASSERT_FALSE(d->names[0]->text().trimmed().isEmpty());
    const QString empty = At("empty");
    QTimer::singleShot(50, [empty] {
        if (auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            fd->setDirectory(empty);
            QMetaObject::invokeMethod(fd, "accept");
        }
    });
    QTest::mouseClick(d->findChild<QPushButton*>(QString::number(kSetBrowse)), Qt::LeftButton);
    EXPECT_EQ(d->list->count(), 0);
    EXPECT_EQ(d->sizeLabel->text(), QString());
    for (QLabel* name : d->names) EXPECT_EQ(name->text(), QString());
    d->openButton->click();
    EXPECT_NE(d->result(), QDialog::Accepted);  // refused: nothing to open
}

// ---- choosing a set ----------------------------------------------------------------------

// Open names the three pictures of the chosen set; nothing is read or loaded yet.
TEST_F(SetDialogFixture, OpenNamesTheSetsThreePictures) {
    for (const char* n : {"img_0041.jpg", "img_0042.jpg", "img_0043.jpg"}) ASSERT_TRUE(WriteDiscPicture(At(n), 64, 48));
    auto answered = AnswerOpen(*app, 417);
    const std::optional<SetChoice> choice = ChooseFisheyeSet(*app);
    *answered = true;
    ASSERT_TRUE(choice);
    EXPECT_EQ(testing::VisibleSetDialog(), nullptr);
    EXPECT_EQ(QString::fromStdString(choice->setName), At("img_0041.jpg"));
    EXPECT_EQ(QString::fromStdString(choice->pictures[0]), At("img_0041.jpg"));
    EXPECT_EQ(QString::fromStdString(choice->pictures[2]), At("img_0043.jpg"));
    EXPECT_EQ(app->engine.N, 2);  // the working images were not touched
}

// An empty folder waits on Open until the dialog is closed.
TEST_F(SetDialogFixture, EmptyFolderWaitsUntilClosed) {
    bool stayed = false;
    QTimer::singleShot(20, [&stayed] {
        FisheyeSetDialog* d = testing::VisibleSetDialog();
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->openButton, Qt::LeftButton);  // nothing selected: ignored
        QTimer::singleShot(20, [&stayed] {
            FisheyeSetDialog* still = testing::VisibleSetDialog();
            stayed = still != nullptr;
            if (still) still->close();
        });
    });
    EXPECT_FALSE(ChooseFisheyeSet(*app));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(testing::VisibleSetDialog(), nullptr);
    EXPECT_EQ(app->engine.busy, 0);
}

// Reopening the dialog selects the entry previewed last.
TEST_F(SetDialogFixture, ReopensAtTheEntryPreviewedLast) {
    for (const char* n : {"img_0041.jpg", "img_0042.jpg", "img_0043.jpg"}) ASSERT_TRUE(WriteDiscPicture(At(n), 32, 24));
    app->rememberedSelection = 2;
    int row = -9;
    QTimer::singleShot(20, [&row] {
        FisheyeSetDialog* d = testing::VisibleSetDialog();
        ASSERT_NE(d, nullptr);
        row = d->list->currentRow();
        d->close();
    });
    EXPECT_FALSE(ChooseFisheyeSet(*app));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(app->rememberedSelection, 2);
    EXPECT_EQ(testing::VisibleSetDialog(), nullptr);
}

// The sample set of the command-line tool is listed and chosen as a newcomer would.
TEST_F(SetDialogFixture, ChoosesTheSampleSet) {
    QProcess cli;
    cli.start(RERIRADI_CLI, {"sample", dir.path()});
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) GTEST_SKIP() << "reriradi-cli sample unavailable";
    auto d = Open();
    ASSERT_GE(d->list->count(), 3);
    d->SelectEntry(1);
    d->SelectionChange();
    EXPECT_EQ(d->missing, 0);
    d.reset();
    auto answered = AnswerOpen(*app, 417);
    const std::optional<SetChoice> choice = ChooseFisheyeSet(*app);
    *answered = true;
    ASSERT_TRUE(choice);
    for (const std::string& p : choice->pictures) EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(p))) << p;
}

}  // namespace
}  // namespace rr
