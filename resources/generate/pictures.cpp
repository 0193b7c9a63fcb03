// Every picture is drawn with plain shapes and gradients; the splash's sea comes from a
// seeded random generator, so a build always makes the same picture.
#include "pictures.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace {

QImage Canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

bool Save(const QImage& img, const std::string& dir, const char* name, const char* format = "PNG", int quality = -1) {
    return img.save(QString::fromStdString(dir) + "/" + name, format, quality);
}

// The program icon: a lens eye looking at a horizon band, the panorama's stripe.
QImage Video() {
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(13, 12, 16);
    g.setColorAt(0, QColor(120, 200, 255));
    g.setColorAt(0.6, QColor(20, 70, 170));
    g.setColorAt(1, QColor(5, 20, 60));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 10, 30), 1.5));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 40));
    p.drawRect(QRectF(4, 15, 24, 4));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(8, 7, 6, 5));
    return img;
}

// Toolbar bitmaps, 24 x 24, drawn on a light face so they read on any theme.
QImage ToolFace() {
    QImage img = Canvas(24, 24);
    return img;
}

QImage OpenT() {  // an opened folder with a fisheye circle
    QImage img = ToolFace();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(250, 210, 80));
    p.drawRect(QRectF(2.5, 6.5, 16, 13));
    QPainterPath flap;
    flap.moveTo(5.5, 10.5);
    flap.lineTo(22.5, 10.5);
    flap.lineTo(18.5, 19.5);
    flap.lineTo(2.5, 19.5);
    flap.closeSubpath();
    p.setBrush(QColor(255, 230, 120));
    p.drawPath(flap);
    p.setBrush(QColor(30, 60, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(9, 11.5, 7, 7));
    return img;
}

QImage SaveT() {  // a disk
    QImage img = ToolFace();
    QPainter p(&img);
    p.setPen(QPen(QColor(10, 20, 60), 1));
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(3, 3, 18, 18);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(6, 3, 12, 7);
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(14, 4, 2, 4);
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(6, 13, 12, 8);
    return img;
}

QImage UndoT() {  // a curved arrow turning back
    QImage img = ToolFace();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 110, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 6, 15, 13), 90 * 16, -230 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 110, 40));
    QPolygonF head;
    head << QPointF(2, 6) << QPointF(11, 1.5) << QPointF(11, 11);
    p.drawPolygon(head);
    return img;
}

QImage BackT() {  // a picture with a banner along its bottom: the logo
    QImage img = ToolFace();
    QPainter p(&img);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    QLinearGradient sky(0, 3, 0, 20);
    sky.setColorAt(0, QColor(100, 170, 255));
    sky.setColorAt(1, QColor(230, 240, 255));
    p.setBrush(sky);
    p.drawRect(1, 3, 22, 17);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(1, 15, 22, 5);
    p.setPen(QPen(Qt::white, 1));
    for (int x = 4; x < 21; x += 3) p.drawLine(x, 17, x + 1, 17);
    return img;
}

QImage SharpT() {  // a crisp diamond with hard edges
    QImage img = ToolFace();
    QPainter p(&img);
    QPolygon d;
    d << QPoint(12, 2) << QPoint(22, 12) << QPoint(12, 22) << QPoint(2, 12);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(d);
    QPolygon h;
    h << QPoint(12, 2) << QPoint(22, 12) << QPoint(12, 12);
    p.setBrush(QColor(240, 240, 240));
    p.drawPolygon(h);
    return img;
}

QImage PropT() {  // three sliders: the options
    QImage img = ToolFace();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int knob[3] = {7, 16, 11};
    for (int i = 0; i < 3; ++i) {
        const int y = 5 + 7 * i;
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(3, y, 21, y);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(230, 120, 20));
        p.drawRect(QRectF(knob[i] - 2.5, y - 3.5, 5, 7));
    }
    return img;
}

QImage LogoT() {  // a pen drawing a banner
    QImage img = ToolFace();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 120), 1));
    p.setBrush(QColor(255, 255, 200));
    p.drawRect(QRectF(1.5, 13.5, 21, 8));
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.drawLine(QPointF(4, 19), QPointF(8, 16));
    p.drawLine(QPointF(8, 16), QPointF(12, 19));
    p.drawLine(QPointF(12, 19), QPointF(16, 16));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(60, 140, 60));
    QPolygonF pen;
    pen << QPointF(14, 13) << QPointF(21, 2) << QPointF(23, 4) << QPointF(16, 14.5);
    p.drawPolygon(pen);
    return img;
}

QImage HelpT() {  // a question mark in a blue disc
    QImage img = ToolFace();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7.5, 5, 9, 8), 160 * 16, -250 * 16);
    p.drawLine(QPointF(12, 13), QPointF(12, 14.5));
    p.drawPoint(QPointF(12, 18.5));
    return img;
}

// Cursors, 32 x 32 with a transparent background; the hot spots are listed beside the
// cursor loader (desktop/cursors.cpp).
QImage Hand(QColor cuff) {  // pointing hand, finger tip at (9, 1)
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath h;
    h.moveTo(7, 2);
    h.lineTo(7, 13);
    h.lineTo(4, 11);
    h.lineTo(2, 13);
    h.lineTo(8, 21);
    h.lineTo(19, 21);
    h.lineTo(20, 13);
    h.lineTo(19, 10);
    h.lineTo(16, 9.5);
    h.lineTo(13, 9.5);
    h.lineTo(11, 9);
    h.lineTo(11, 2);
    h.quadTo(9, 0, 7, 2);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(h);
    p.drawLine(QPointF(13, 10), QPointF(13, 14));
    p.drawLine(QPointF(16, 10), QPointF(16, 14));
    p.setBrush(cuff);
    p.drawRect(QRectF(8, 21, 11, 4));
    return img;
}

QImage PenCursor(QColor tip, int marks) {  // a pen writing, tip at (1, 30)
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF body;
    body << QPointF(1, 31) << QPointF(4, 22) << QPointF(24, 2) << QPointF(30, 8) << QPointF(10, 28);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(body);
    QPolygonF nib;
    nib << QPointF(1, 31) << QPointF(4, 22) << QPointF(10, 28);
    p.setBrush(tip);
    p.drawPolygon(nib);
    for (int i = 0; i < marks; ++i) {  // one notch per Sorvi pen
        const double x = 14 + 4 * i;
        p.drawLine(QPointF(x, 14 - 4 * i + 0), QPointF(x + 4, 18 - 4 * i));
    }
    return img;
}

QImage EraserCursor() {  // an eraser block, working corner at (2, 29)
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    QPolygonF top;
    top << QPointF(2, 29) << QPointF(20, 11) << QPointF(30, 21) << QPointF(12, 31) << QPointF(2, 31);
    p.setBrush(QColor(240, 150, 170));
    p.drawPolygon(top);
    QPolygonF band;
    band << QPointF(10, 21) << QPointF(20, 11) << QPointF(30, 21) << QPointF(20, 31);
    p.setBrush(QColor(80, 120, 220));
    p.drawPolygon(band);
    return img;
}

// The splash picture, 320 x 200: evening sky, the product title in the upper left, the sun
// low over the sea and its red path on the water. The sea fills the bottom 98 rows (the rows
// the animation stirs); the title stays where the animation leaves the picture alone.
QImage Title() {
    QImage img(320, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int horizon = 200 - 98;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(20, 30, 90));
    sky.setColorAt(0.55, QColor(140, 70, 120));
    sky.setColorAt(1, QColor(250, 150, 60));
    p.fillRect(0, 0, 320, horizon, sky);
    QRadialGradient sun(200, horizon - 4, 22);
    sun.setColorAt(0, QColor(255, 250, 200));
    sun.setColorAt(0.5, QColor(255, 200, 80));
    sun.setColorAt(1, QColor(255, 150, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(200, horizon - 4), 22, 22);

    // Sea: dark water with horizontal swell lines that widen towards the viewer.
    std::mt19937 rng(77u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int y = horizon; y < 200; ++y) {
        const double d = double(y - horizon) / 98.0;  // 0 at the horizon, 1 at the bottom
        for (int x = 0; x < 320; ++x) {
            const double swell = 0.5 + 0.5 * std::sin(x * (0.05 + 0.02 * d) + y * 0.9 + 3 * u(rng) * d);
            int r = int(20 + 40 * (1 - d) + 25 * swell);
            int g = int(40 + 50 * (1 - d) + 35 * swell);
            int b = int(90 + 50 * (1 - d) + 50 * swell);
            // the sun's path: warm glints below the sun, widening towards the viewer
            const double path = std::abs(x - 200) / (8 + 50 * d);
            if (path < 1 && u(rng) < 0.6 * (1 - path)) {
                r = 255;
                g = int(150 + 80 * (1 - d));
                b = 60;
            }
            img.setPixel(x, y, qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255)));
        }
    }
    // Title in the upper left (rows the animation never touches).
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QPointF(9, 31), QStringLiteral("Reriradi"));
    p.setPen(QColor(255, 230, 120));
    p.drawText(QPointF(8, 30), QStringLiteral("Reriradi"));
    f.setPixelSize(10);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(230, 230, 255));
    p.drawText(QPointF(9, 44), QStringLiteral("360 panorama compiler"));
    return img;
}

}  // namespace

bool WriteAllPictures(const std::string& dir) {
    QDir().mkpath(QString::fromStdString(dir) + "/cursors");
    bool ok = true;
    ok = Save(Video(), dir, "video.png") && ok;
    ok = Save(OpenT(), dir, "opent.png") && ok;
    ok = Save(SaveT(), dir, "savet.png") && ok;
    ok = Save(UndoT(), dir, "undot.png") && ok;
    ok = Save(BackT(), dir, "backt.png") && ok;
    ok = Save(SharpT(), dir, "sharpt.png") && ok;
    ok = Save(PropT(), dir, "propt.png") && ok;
    ok = Save(LogoT(), dir, "logot.png") && ok;
    ok = Save(HelpT(), dir, "helpt.png") && ok;
    ok = Save(Hand(QColor(60, 110, 220)), dir, "cursors/h_point.png") && ok;
    ok = Save(Hand(QColor(230, 60, 40)), dir, "cursors/h_point2.png") && ok;
    ok = Save(PenCursor(QColor(40, 40, 40), 0), dir, "cursors/edit.png") && ok;
    ok = Save(PenCursor(QColor(220, 40, 40), 1), dir, "cursors/edit1.png") && ok;
    ok = Save(PenCursor(QColor(40, 170, 40), 2), dir, "cursors/edit2.png") && ok;
    ok = Save(PenCursor(QColor(40, 80, 220), 3), dir, "cursors/edit3.png") && ok;
    ok = Save(EraserCursor(), dir, "cursors/clear.png") && ok;
    ok = Save(Title(), dir, "title.jpg", "JPG", 90) && ok;
    return ok;
}
