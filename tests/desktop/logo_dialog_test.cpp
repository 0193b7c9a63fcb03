#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "core/engine/pipeline.h"
#include "core/formats/jpeg_encoder.h"
#include "desktop/app.h"
#include "desktop/dialogs/logo_dialog.h"
#include "desktop/platform/sound.h"
#include "failure_box_support.h"
#include "view_test_support.h"

namespace rr {
namespace {

void WriteJpeg(const QString& path, int32_t w, int32_t h, uint32_t colour) {
    PixelImage p;
    p.Allocate(w, h);
    for (auto& word : p.pixels) word = colour;
    ASSERT_TRUE(SaveJpeg(p, path.toLocal8Bit().toStdString(), 95));
}

// Runs the logo dialog and, once it shows, `act` on it.
void RunDialog(App& app, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
    ShowLogoDialog(app);
}

void Pick(QDialog* dialog, const char* name) {
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("list"));
    ASSERT_NE(list, nullptr);
    const auto items = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    list->setCurrentItem(items.front());
}

void Click(QDialog* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(QString::fromUtf8(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

class LogoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app_ = testing::MakeAppWithPanorama(400, 0);  // panorama 800 x 400
        // The engine stamps the band onto every finished panorama, as in the desktop program.
        app().engine.logo = &app().logo;
        app().logoFolder = dir.path() + '/';
        WriteJpeg(dir.filePath(QStringLiteral("Banner.JPG")), 160, 20, 0x00F0F0F0u);
        WriteJpeg(dir.filePath(QStringLiteral("square.jpg")), 300, 150, 0x00808080u);
    }
    QTemporaryDir dir;
    std::unique_ptr<App> app_;
    App& app() { return *app_; }
};

TEST_F(LogoDialogTest, ListsPicturesLowerCasedAndShowsTheirSize) {
    QString size;
    int rows = 0;
    RunDialog(app(), [&](QDialog* d) {
        rows = d->findChild<QListWidget*>(QStringLiteral("list"))->count();
        Pick(d, "square.jpg");
        size = d->findChild<QLabel*>(QStringLiteral("size"))->text();
        Click(d, "exit");
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(size, QStringLiteral("Size of Image : 300x150"));
}

// Every control, the picture list included, lies wholly inside the dialog.
TEST_F(LogoDialogTest, EveryControlLiesInsideTheDialog) {
    RunDialog(app(), [&](QDialog* d) {
        const QRect inside = d->rect();
        for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isWindow()) continue;
            EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString() << " at " << w->geometry().y()
                                                        << "+" << w->geometry().height() << " in " << inside.height();
        }
        Click(d, "exit");
    });
}

// A picture that is not a banner shows the refusal text black on a white box whose top edge
// is row 25 of the pane's client area.
TEST_F(LogoDialogTest, NonBannerShowsTheRefusalTextOnAWhiteBox) {
    QImage shot;
    QRect client;
    RunDialog(app(), [&](QDialog* d) {
        Pick(d, "square.jpg");
        auto* pane = d->findChild<QFrame*>(QStringLiteral("preview"));
        ASSERT_NE(pane, nullptr);
        client = pane->contentsRect();
        shot = pane->grab().toImage();
        Click(d, "exit");
    });
    ASSERT_FALSE(shot.isNull());
    const int x0 = client.left() + 360, y0 = client.top() + 25;
    int whiteInside = 0, whiteOutside = 0;
    for (int y = client.top(); y <= client.bottom() && y < shot.height(); ++y)
        for (int x = x0 - 20; x < x0 + 100 && x < shot.width(); ++x) {
            const bool white = shot.pixel(x, y) == qRgb(255, 255, 255);
            if (!white) continue;
            if (x >= x0 && y >= y0)
                ++whiteInside;
            else
                ++whiteOutside;
        }
    EXPECT_GT(whiteInside, 0);
    EXPECT_EQ(whiteOutside, 0);
}

// The close box (and Escape) end the dialog with one MOUSE; the picked logo stays picked.
TEST_F(LogoDialogTest, CloseBoxEndsTheDialogAndKeepsThePick) {
    for (const bool escape : {false, true}) {
        QStringList played;
        SetSoundObserver([&](const QString& name, bool) { played << name; });
        bool stillOpen = false;
        RunDialog(app(), [&](QDialog* d) {
            Pick(d, "banner.jpg");
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            stillOpen = d->isVisible();
            if (stillOpen) d->done(QDialog::Rejected);  // never leave the test waiting
        });
        SetSoundObserver(nullptr);
        EXPECT_FALSE(stillOpen) << escape;
        EXPECT_EQ(played, QStringList{QStringLiteral("mouse")}) << escape;
        EXPECT_EQ(app().logo.width, 160) << escape;
        EXPECT_TRUE(app().logo.band.empty()) << escape;
    }
}

TEST_F(LogoDialogTest, SelectAppliesTheBandExitKeepsItClearRemovesIt) {
    RunDialog(app(), [](QDialog* d) {
        Pick(d, "banner.jpg");
        Click(d, "select");
    });
    EXPECT_EQ(app().logo.bandWidth, 800);
    EXPECT_EQ(app().logo.bandHeight, 100);
    EXPECT_GT(RedOf(app().engine.panorama.At(400, 50)), 0xE0);

    RunDialog(app(), [](QDialog* d) { Click(d, "exit"); });
    EXPECT_EQ(app().logo.bandHeight, 100);
    EXPECT_EQ(app().logo.width, 0);

    RunDialog(app(), [](QDialog* d) { Click(d, "clear"); });
    EXPECT_TRUE(app().logo.band.empty());
    EXPECT_LT(RedOf(app().engine.panorama.At(400, 50)), 0x20);  // the assembled (black) panorama again
}

// "Select Image" refuses a picture that cannot be decoded (even right after a good one, whose
// pixels must not be applied under the new name) and one that is not a banner: one box naming
// the file, the dialog stays open, no band is applied.
TEST_F(LogoDialogTest, SelectRefusesUndecodableAndNonBannerPictures) {
    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4000, '\x5a'));
    broken.close();
    for (const char* name : {"broken.jpg", "square.jpg"}) {
        testing::FailureBoxCatcher boxes;
        bool stillOpen = false;
        RunDialog(app(), [&](QDialog* d) {
            Pick(d, "banner.jpg");
            Pick(d, name);
            Click(d, "select");
            stillOpen = d->isVisible();
            Click(d, "exit");
        });
        EXPECT_TRUE(stillOpen) << name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << name;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Reriradi"));
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8(name))) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(app().logo.band.empty()) << name;
    }
}

}  // namespace
}  // namespace rr
