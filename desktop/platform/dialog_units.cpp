#include "desktop/platform/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace rr {
namespace {

struct BaseUnits {
    int x = 6;   // average character width, pixels
    int y = 13;  // character height, pixels
};

// Places and sizes are measured in units of an 11-pixel face, whose average character is
// 6 x 13 pixels: the classic dialog base units the layouts were drawn for (a 678-unit bar is
// 1017 pixels, a 295-unit pane holds a 480-pixel picture). The text itself is drawn one pixel
// smaller (DialogFont), because this face is wider than the narrow classic one and captions
// would otherwise be clipped at their specified widths.
BaseUnits Measure() {
    QFont unitFont = DialogFont();
    unitFont.setPixelSize(11);
    QFontMetrics fm(unitFont);
    BaseUnits b;
    if (fm.averageCharWidth() > 0) b.x = fm.averageCharWidth();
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
