/*
 * Tests the splash window and the resources it draws on. ShowSplash blocks until the splash ends:
 * it returns 0 after the button named button2001 is clicked and 1 after the window is closed, with
 * the sea sound looped at start and stopped on the click. A fixed-seed run of the water step
 * checks which pixels may change, and every embedded sound, bitmap and cursor is checked to load.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include "desktop/app.h"
#include "desktop/cursors.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/splash.h"

namespace rr {
namespace {

// Timer lambdas use this and do nothing when no visible splash is found yet.
QWidget* FindSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("splash") && w->isVisible()) return w;
    return nullptr;
}

TEST(Splash, EnterGoesOnAndStopsTheSeaCloseBoxEnds) {
    InitShellResources();
    App app;
    app.settings.live.soundOff = 1;  // the sea plays all the same
    QStringList sounds;
    // Looped sounds get a trailing "*", so "ocean0*" means the sea started looping and "" means a
    // stop.
    SetSoundObserver([&](const QString& name, bool loop) { sounds << name + (loop ? "*" : ""); });

    // Queued before the blocking ShowSplash call so it fires while the splash is up.
    QTimer::singleShot(250, [] {
        if (QWidget* s = FindSplash()) s->findChild<QPushButton*>(QStringLiteral("button2001"))->click();
    });
    EXPECT_EQ(ShowSplash(app), 0);
    ASSERT_GE(sounds.size(), 2);
    EXPECT_EQ(sounds.first(), QStringLiteral("ocean0*"));
    EXPECT_EQ(sounds.last(), QStringLiteral(""));  // stopped at once
    EXPECT_EQ(app.decoded.image.width, 0);

    QTimer::singleShot(150, [] {
        if (QWidget* s = FindSplash()) s->close();
    });
    EXPECT_EQ(ShowSplash(app), 1);
    SetSoundObserver(nullptr);
}

// The water step leaves the title corner alone and paints its glints only on the sea.
TEST(Splash, WaterStepStirsOnlyTheSea) {
    PixelImage source;
    source.Allocate(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) source.At(x, y) = PackBGR(uint8_t(y), uint8_t(x), 7);
    PixelImage display = source;
    std::mt19937 rng(1);
    int glints = 0;
    // Seed 1 makes the fifty steps repeatable.
    for (int step = 0; step < 50; ++step) SplashWaterStep(display, source, rng);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = display.At(x, y);
            // The source never has these colours, since its third channel is always 7, so they can
            // only be glints.
            if (p == PackBGR(0, 0, 204) || p == PackBGR(0, 0, 255)) {
                ++glints;
                EXPECT_GE(y, 1);
                EXPECT_LE(y, 88);
                EXPECT_GE(x, 122);
                EXPECT_LE(x, 250 + 6);
                continue;
            }
            // The title corner, left of x 100 and below row 170, must equal the source.
            if (x < 100 && y > 170) {
                EXPECT_EQ(p, source.At(x, y)) << x << "," << y;
            }
            // every other pixel comes from its own row or the one above (row 98 reuses the
            // choice made for row 97, so it may come from row 97)
            const int from = BlueOf(p);
            EXPECT_TRUE(from == y || from == y + 1 || (y == 98 && from == 97)) << x << "," << y;
            EXPECT_EQ(GreenOf(p), uint8_t(x));
        }
    EXPECT_GT(glints, 0);
}

TEST(ShellResources, EverySoundCursorAndBitmapIsEmbedded) {
    InitShellResources();
    for (const char* s : {"OCEAN0", "OCEAN1", "AUTO", "NAME", "OK", "CONT", "LOAD", "EXIT", "MOUSE", "CONFIG", "TAGAIN",
                          "JOIN", "MANUAL", "PUT"}) {
        EXPECT_TRUE(SoundExists(s)) << s;
        QFile f(QStringLiteral(":/sounds/%1.wav").arg(QString::fromLatin1(s).toLower()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s;
        const QByteArray h = f.read(12);
        // A WAV file holds "RIFF" in bytes 0–3 and "WAVE" in bytes 8–11.
        EXPECT_TRUE(h.startsWith("RIFF") && h.endsWith("WAVE")) << s;
    }
    EXPECT_FALSE(SoundExists("nothing"));
    for (const char* b : {"video", "opent", "savet", "undot", "backt", "sharpt", "propt", "logot", "helpt"})
        EXPECT_FALSE(QImage(QStringLiteral(":/shell/%1.png").arg(QLatin1String(b))).isNull()) << b;
    EXPECT_EQ(QImage(QStringLiteral(":/shell/title.jpg")).size(), QSize(320, 200));
    for (const char* c : {"h_point", "h_point2", "edit", "edit1", "edit2", "edit3", "clear"})
        EXPECT_FALSE(ShellCursor(c).pixmap().isNull()) << c;
}

}  // namespace
}  // namespace rr
