#include "desktop/platform/dialog_units.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "desktop/platform/window_layout.h"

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

void PlaceDlu(QWidget* w, int x, int y, int width, int height) { w->setGeometry(DluRect(x, y, width, height)); }

namespace {

// Puts a top-level window's frame at its place once the window manager has framed it. Before
// that the toolkit knows only the client area, and a place given then is taken as the client
// area's, which leaves the caption above it (off screen for a window at the top edge).
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget* w, QPoint place) : QObject(w), window_(w), place_(place) { w->installEventFilter(this); }
    void SetPlace(QPoint place) { place_ = place; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            tries_ = 0;
            QTimer::singleShot(0, this, [this] { Poll(); });
        }
        return false;
    }

private:
    void Poll() {
        if (!window_->isVisible()) return;
        QWindow* handle = window_->windowHandle();
        if (handle != nullptr && !handle->frameMargins().isNull()) {  // framed: the margins are known
            // The client area goes where the frame's margins put it below and right of the place.
            const QMargins m = handle->frameMargins();
            const QPoint client = place_ + QPoint(m.left(), m.top());
            if (window_->geometry().topLeft() != client) window_->setGeometry(QRect(client, window_->size()));
            return;
        }
        // No frame yet (or none at all, without a window manager): look again for a while.
        if (++tries_ < 40) QTimer::singleShot(50, this, [this] { Poll(); });
    }

    QWidget* window_;
    QPoint place_;
    int tries_ = 0;
};

}  // namespace

void PlaceFrameAt(QWidget* w, QPoint place) {
    w->move(place);
    for (QObject* child : w->children())
        if (auto* placer = dynamic_cast<FramePlacer*>(child)) {
            placer->SetPlace(place);
            return;
        }
    new FramePlacer(w, place);
}

QPoint ClientOrigin(const QWidget* owner) {
    if (owner == nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().topLeft() : QPoint(0, 0);
    }
    int top = 0;
    if (const QLayout* layout = owner->layout())
        if (const QWidget* bar = layout->menuBar(); bar && !bar->isHidden())
            top = std::max(bar->geometry().bottom() + 1, bar->sizeHint().height());
    return owner->mapToGlobal(QPoint(0, top));
}

void KeepFrameOnScreen(QWidget* w) {
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    QRect frame = w->frameGeometry();
    QWindow* handle = w->windowHandle();
    if (handle != nullptr && w->isVisible()) frame = handle->frameGeometry();
    QPoint pos = frame.topLeft();
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - frame.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - frame.height())));
    if (pos == frame.topLeft()) return;
    if (handle != nullptr && w->isVisible())
        handle->setFramePosition(pos);
    else
        w->move(pos);
}

void PlaceFrameFromClient(QWidget* w, const QWidget* owner, QPoint offset) {
    // Right of the tools panel, whose caption would otherwise lie under the window's frame.
    // Nor over another window's caption (the strip window's, below the main window).
    QPoint place = ClientOrigin(owner) + offset;
    if (owner != nullptr) {
        const QMargins m = FrameMarginsLike(owner);
        const QSize frame = w->size().grownBy(m);
        place = ClearOfToolsPanel(place, m);
        // Wholly on the screen comes first; then clear of the other windows' captions, below
        // them where the screen has room, else beside them.
        if (const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
            place = ClearOfCaptionsOnScreen(place, frame, w, screen->geometry());
        else
            place = ClearOfCaptions(place, frame, w);
    }
    PlaceFrameAt(w, place);
    KeepFrameOnScreen(w);
}

}  // namespace rr
