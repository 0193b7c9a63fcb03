#include "platform/gui/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace rr {
namespace {

struct BaseUnits {
    int x = 6;   // average character width, pixels
    int y = 13;  // character height, pixels
};

// The average width is that of the 52 letters of the alphabet, rounded to nearest, as the
// dialog base units have always been measured; the font's own average (its OS/2 figure) is
// narrower than real text and would leave captions clipped.
BaseUnits Measure() {
    QFontMetrics fm(DialogFont());
    BaseUnits b;
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    if (letters > 0) b.x = (letters + 26) / 52;
    if (fm.height() > 0) b.y = fm.height();
    return b;
}

const BaseUnits& Base() {
    static const BaseUnits base = Measure();
    return base;
}

// units * base / divisor, rounded to nearest (halves away from zero), as integer scaling does.
int Scale(int value, int mul, int div) {
    const long long p = static_cast<long long>(value) * mul;
    return static_cast<int>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

}  // namespace

QFont DialogFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(10);
    return f;
}

void InstallDialogFont() { QApplication::setFont(DialogFont()); }

int DluX(int units) { return Scale(units, Base().x, 4); }
int DluY(int units) { return Scale(units, Base().y, 8); }
int PixelsToDluX(int pixels) { return Scale(pixels, 4, Base().x); }
int PixelsToDluY(int pixels) { return Scale(pixels, 8, Base().y); }

QPoint DluPoint(int x, int y) { return {DluX(x), DluY(y)}; }
QSize DluSize(int width, int height) { return {DluX(width), DluY(height)}; }

// Edges are converted separately so that neighbouring controls meet without gaps.
QRect DluRect(int x, int y, int width, int height) {
    const int left = DluX(x), top = DluY(y);
    return QRect(left, top, DluX(x + width) - left, DluY(y + height) - top);
}

void PlaceDlu(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(DluRect(x, y, width, height));
}

}  // namespace rr
