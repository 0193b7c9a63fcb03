// File > Publish for the web...: the panorama published into a folder, the progress dialog's
// Cancel leaving the folder as it was, and a folder that may not be replaced told in the
// failure box with nothing touched.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/publish_command.h"
#include "desktop/ids.h"
#include "desktop/windows/main_window.h"
#include "failure_box_support.h"
#include "view_test_support.h"

namespace rr {
namespace {

class PublishCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app_ = testing::MakeAppWithPanorama(300, 0x50);  // panorama 600 x 300
        app_->engine.viewsExist = 1;
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    std::unique_ptr<App> app_;
};

TEST_F(PublishCommand, PublishesThePanoramaIntoTheFolder) {
    testing::FailureBoxCatcher boxes;
    ASSERT_TRUE(PublishWebTo(*app_, Path("web")));
    EXPECT_TRUE(QFile::exists(Path("web/index.html")));
    EXPECT_TRUE(QFile::exists(Path("web/tiles/1/f0_0.jpg")));
    EXPECT_TRUE(QFile::exists(Path("web/pannellum/COPYING")));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(app_->engine.busy, 0);
    // Again into the same folder: replaced, as publish made it.
    ASSERT_TRUE(PublishWebTo(*app_, Path("web")));
}

// Esc while it publishes (here the only window is a plain one with the focus).
TEST_F(PublishCommand, CancelLeavesTheFolderAsItWas) {
    bool cancelled = false;
    QWidget focus;
    focus.show();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (app_->operation != nullptr && !cancelled) {
            QTest::keyClick(&focus, Qt::Key_Escape);
            cancelled = true;
        }
    });
    poll.start();
    EXPECT_FALSE(PublishWebTo(*app_, Path("web")));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(QDir(Path("web")).exists());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_EQ(app_->engine.busy, 0);
}

TEST_F(PublishCommand, AFolderOfOtherFilesIsToldAndLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(Path("mine")));
    QFile own(Path("mine/notes.txt"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    testing::FailureBoxCatcher boxes;
    EXPECT_FALSE(PublishWebTo(*app_, Path("mine")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("not published")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(Path("mine")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("did not make")));
    EXPECT_EQ(QDir(Path("mine")).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
}

TEST_F(PublishCommand, ASmallPanoramaIsTold) {
    auto small = testing::MakeAppWithPanorama(200);  // 400 x 200
    small->engine.viewsExist = 1;
    testing::FailureBoxCatcher boxes;
    EXPECT_FALSE(PublishWebTo(*small, Path("web")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("too small")));
    EXPECT_FALSE(QDir(Path("web")).exists());
}

}  // namespace
}  // namespace rr
