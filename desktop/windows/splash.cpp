/*
 * Shows the start-up splash dialog: the title picture with a rippling water effect and two rows of
 * moving sparks, a version label and an Enter button, with ocean sounds playing. ShowSplash seeds
 * a generator from the time of day and runs SplashDialog modally. The dialog keeps the decoded
 * title as source_ and a working copy as display_, which SplashPicture paints by reference. Every
 * 100 ms the timer runs SplashWaterStep on display_, repaints the picture, which also moves the
 * sparks, and may start a wave sound.
 */
#include "desktop/windows/splash.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/formats/decoded_picture.h"
#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/main_window.h"

namespace rr {
namespace {

// The number of sparks in each of the two rows.
constexpr int kSparks = 7;

double Rnd(std::mt19937& rng) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
int RandomBit(std::mt19937& rng) { return std::uniform_int_distribution<int>(0, 1)(rng); }
// Both bounds are included, so RandomInt(rng, 1, 15) can give 1 or 15.
int RandomInt(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Seconds since midnight.
double TimeOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

// Decodes the splash picture (the embedded JPEG) with the general decoder and copies the
// W x H picture out of the decoded picture.
PixelImage LoadTitle(App& app) {
    // An empty picture is returned when the resource cannot be opened or cannot be decoded.
    PixelImage pic;
    QFile file(QStringLiteral(":/shell/title.jpg"));
    if (!file.open(QIODevice::ReadOnly)) return pic;
    const QByteArray bytes = file.readAll();
    // Decodes into the app's shared decoded picture, which ShowSplash empties once the splash
    // closes.
    if (!DecodePicture(app.decoded, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())))
        return pic;
    const PixelImage& d = app.decoded.image;
    pic.Allocate(d.width, d.height);
    // Exactly width x height pixels are copied into the freshly allocated picture.
    std::copy(d.pixels.begin(), d.pixels.begin() + size_t(d.width) * size_t(d.height), pic.pixels.begin());
    return pic;
}

// The picture area: the display picture at 1:1 with the sparks running over it.
class SplashPicture : public QLabel {
public:
    // The start of spark i (1..7) is 15 * i plus 1..15, so spark 1 starts at 16..30 and spark 7 at
    // 106..120; both rows lie inside 0..140.
    SplashPicture(QWidget* parent, PixelImage& display, std::mt19937& rng) : QLabel(parent), display_(display) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
        for (int i = 1; i <= kSparks; ++i) {
            right_[i - 1] = 15 * i + RandomInt(rng, 1, 15);
            left_[i - 1] = 15 * i + RandomInt(rng, 1, 15);
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        if (display_.Empty()) return;
        QPainter p(this);
        const QRect area = contentsRect();
        // The pixels are wrapped without a copy as 32-bit RGB, 4 bytes per pixel, and drawn
        // flipped top to bottom.
        const QImage img(reinterpret_cast<const uchar*>(display_.pixels.data()), display_.width, display_.height,
                         display_.width * 4, QImage::Format_RGB32);
        p.setClipRect(area);
        p.drawImage(area.topLeft(), img.mirrored(false, true));
        // Every paint, not only the timer's, moves each spark one pixel. Right-running sparks wrap
        // from 141 to 0, and left-running ones from -1 to 140, all on row 106. The colour fades
        // with x: a right spark at 100 is (155, 75, 0), and a left spark at 140 is (115, 115, 50).
        for (int i = 0; i < kSparks; ++i) {
            int& xr = right_[i];
            ++xr;
            if (xr > 140) xr = 0;
            const int cr = 255 - xr;
            p.setPen(QColor(std::max(cr, 0), std::max(cr - 80, 0), 0));
            p.drawPoint(area.left() + xr, area.top() + 106);
            int& xl = left_[i];
            --xl;
            if (xl < 0) xl = 140;
            const int cl = 255 - xl;
            p.setPen(QColor(std::max(cl, 0), std::max(cl, 0), 50));
            p.drawPoint(area.left() + xl, area.top() + 106);
        }
    }

private:
    PixelImage& display_;
    int right_[kSparks] = {};
    int left_[kSparks] = {};
};

class SplashDialog : public QDialog {
public:
    // closed_ starts at 1, so every way out except Enter reports 1.
    SplashDialog(App& app, std::mt19937& rng) : QDialog(nullptr), app_(app), rng_(rng) {
        setObjectName(QStringLiteral("splash"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setWindowTitle(QString::fromLatin1(kProductTitle));
        setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));
        setFixedSize(DluSize(217, 144));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
        setAutoFillBackground(true);

        source_ = LoadTitle(app);
        // The picture label paints display_ by reference, and the water step rewrites it while
        // source_ stays as decoded.
        display_ = source_;

        auto* picture = new SplashPicture(this, display_, rng_);
        picture->setObjectName(QStringLiteral("picture2002"));
        PlaceDlu(picture, 1, 1, 215, 125);
        picture_ = picture;

        auto* version = new QLabel(QString::fromLatin1(kVersionText), this);
        version->setObjectName(QStringLiteral("label2004"));
        version->setAlignment(Qt::AlignCenter);
        version->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        version->setLineWidth(2);
        ColourLabel(version, {255, 255, 0}, {127, 0, 0});
        PlaceDlu(version, 2, 128, 42, 13);

        auto* enter = new QPushButton(QStringLiteral("Enter"), this);
        enter->setObjectName(QStringLiteral("button2001"));
        PlaceDlu(enter, 182, 127, 33, 14);
        // As the default button, Enter is also pressed by the Return key.
        enter->setDefault(true);
        connect(enter, &QPushButton::clicked, this, [this] {
            closed_ = 0;
            StopSound();
            done(QDialog::Accepted);
        });

        connect(&timer_, &QTimer::timeout, this, [this] {
            SplashWaterStep(display_, source_, rng_);
            picture_->update();
            WaveSoundStep();
        });

        // Centres the dialog on the primary screen, when there is one.
        if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    }

    int32_t Run() {
        timer_.start(100);
        PlaySoundLoop("ocean0");  // the sea plays even with the sounds switched off
        // Blocks until Enter, the close box or Escape ends the dialog.
        exec();
        timer_.stop();
        return closed_;
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        closed_ = 1;
        event->accept();
        done(QDialog::Rejected);
    }
    void reject() override {
        // Escape is the close command as well.
        closed_ = 1;
        QDialog::reject();
    }

private:
    // Only one wave plays at a time. Each tick with no wave running starts "ocean1" with chance
    // 0.01, about once in ten seconds at 100 ms ticks. More than one second after the wave starts,
    // the "ocean0" loop is restarted and the flag is cleared.
    void WaveSoundStep() {
        if (waveFlag_ && TimeOfDay() - waveStart_ > 1.0) {
            PlaySoundLoop("ocean0");
            waveFlag_ = false;
        }
        if (!waveFlag_ && Rnd(rng_) < 0.01) {
            waveStart_ = TimeOfDay();
            waveFlag_ = true;
            PlaySound(app_, "ocean1");
        }
    }

    App& app_;
    std::mt19937& rng_;
    PixelImage source_, display_;
    QWidget* picture_ = nullptr;
    QTimer timer_;
    int32_t closed_ = 1;
    bool waveFlag_ = false;
    double waveStart_ = 0.0;
};

}  // namespace

// Nothing changes unless both pictures are non-empty and the same size. Rows above 98 each get a
// 0.15 chance (0.3 times 0.5) of being copied from row i or i+1, as one whole row. Rows from 98
// down get a 0.5 chance, and each pixel below row 98 picks its own source row. Row 50, for
// instance, is copied from row 50 or 51.
void SplashWaterStep(PixelImage& display, const PixelImage& source, std::mt19937& rng) {
    const int W = display.width, H = display.height;
    if (W <= 0 || H <= 0 || source.width != W || source.height != H) return;
    int a = 0;
    for (int i = 0; i < H; ++i) {
        if (i < 98) {
            a = i + RandomBit(rng);
            if (!(Rnd(rng) <= 0.3)) continue;
        }
        if (!(Rnd(rng) <= 0.5)) continue;
        for (int j = 0; j < W; ++j) {
            if (i > 98) a = i + RandomBit(rng);  // row 98 keeps the row chosen for row 97
            // The source row is clamped to the last row, so the bottom row copies itself.
            if (a > H - 1) a = H - 1;
            // In the left 100 columns, rows below 170 never change, and rows 96..149 change only
            // with chance 0.01 per pixel.
            if (j < 100 && i > 170) continue;
            if (j < 100 && i > 95 && i < 150 && !(Rnd(rng) <= 0.01)) continue;
            display.At(j, i) = source.At(j, a);
        }
    }
    for (int t = 0; t < 5; ++t) {
        // Five short glints are drawn. Each lies on a row b from 1 to 88 and starts after a column
        // c from b+120 to 250, running n = round((88-b)/15+1) pixels: b = 1 gives 7 pixels and b =
        // 88 gives 1. Pixels past the right edge are skipped.
        const int b = RandomInt(rng, 1, 88);
        const int c = RandomInt(rng, b + 120, 250);
        const int n = nint((88.0 - b) / 15.0 + 1.0);
        for (int k = 1; k <= n; ++k) {
            if (c + k > W - 1 || b > H - 1) continue;
            display.At(c + k, b) = Rnd(rng) > 0.5 ? PackBGR(0, 0, 204) : PackBGR(0, 0, 255);
        }
    }
}

int32_t ShowSplash(App& app) {
    // The generator is seeded from milliseconds since midnight, so the effect differs on each run.
    std::mt19937 rng(static_cast<uint32_t>(QTime::currentTime().msecsSinceStartOfDay()));
    int32_t closed = 1;
    {
        // The block destroys the dialog before the shared decoded picture is cleared.
        SplashDialog dialog(app, rng);
        closed = dialog.Run();
    }
    // The decoded picture is left empty.
    app.decoded.image.width = 0;
    app.decoded.image.height = 0;
    std::fill(app.decoded.image.pixels.begin(), app.decoded.image.pixels.end(), 0u);
    // Returns 0 when Enter closed the splash and 1 for the close box or Escape.
    return closed;
}

}  // namespace rr
