#include "desktop/platform/window_layout.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "desktop/platform/dialog_units.h"

namespace rr {

QMargins FrameMarginsLike(const QWidget* known) {
    if (known != nullptr && known->isVisible())
        if (const QWindow* handle = known->windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
            return handle->frameMargins();
    return QMargins(1, 24, 1, 1);
}

QRect FrameOf(const QWidget* w) {
    // Before its first showing, a window never resized has its layout's size, not yet size().
    const QSize client = w->isVisible() || w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    return QRect(w->pos(), client.grownBy(FrameMarginsLike(w)));
}

QPoint ToolsPanelPlace(const QRect& screen, const QRect& mainFrame, QSize panelFrame) {
    const int y = std::min(mainFrame.bottom() + 1, screen.bottom() + 1 - panelFrame.height());
    return {screen.left(), std::max(screen.top(), y)};
}

namespace {

bool IsFramed(const QWidget* w) {
    return w->isVisible() && w->windowHandle() != nullptr && !w->windowHandle()->frameMargins().isNull();
}

void PlaceToolsPanelNow(QWidget* panel, const QWidget* main) {
    const QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QMargins m = FrameMarginsLike(main);
    const QRect mainFrame = main ? FrameOf(main) : QRect(0, 0, 0, 40);
    PlaceFrameAt(panel, screen ? ToolsPanelPlace(screen->availableGeometry(), mainFrame, panel->size().grownBy(m))
                               : QPoint(0, mainFrame.bottom() + 1));
}

}  // namespace

void PlaceToolsPanel(QWidget* panel, const QWidget* main) {
    PlaceToolsPanelNow(panel, main);
    if (main == nullptr || IsFramed(main)) return;
    // The main window is about to be framed and put in its place (at start): place the panel
    // again from its frame once that has stayed the same for one look.
    auto* timer = new QTimer(panel);
    timer->setInterval(50);
    QPointer<const QWidget> watched(main);
    QObject::connect(timer, &QTimer::timeout, panel, [panel, watched, timer, tries = 0, last = QRect()]() mutable {
        if (watched.isNull() || ++tries > 60) {
            timer->deleteLater();
            return;
        }
        const QRect frame = watched->frameGeometry();
        if (IsFramed(watched) && frame == last) {
            timer->deleteLater();
            if (panel->isVisible()) PlaceToolsPanelNow(panel, watched);
        }
        last = frame;
    });
    timer->start();
}

int ToolsPanelFrameWidth(const QMargins& m) { return kToolsPanelClientSize.width() + m.left() + m.right(); }

QPoint ClearOfToolsPanel(QPoint place, const QMargins& m) {
    place.setX(std::max(place.x(), ToolsPanelFrameWidth(m)));
    return place;
}

QPoint ClearOfCaptions(QPoint place, QSize frameSize, const QWidget* self) {
    // A few passes: moving below one caption may bring the frame over another one.
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (w == self || !w->isVisible() || w->isMinimized()) continue;
            const QRect frame = w->frameGeometry();
            const QRect caption(frame.topLeft(), QPoint(frame.right(), w->geometry().top() - 1));
            if (caption.height() > 0 && QRect(place, frameSize).intersects(caption)) {
                place.setY(caption.bottom() + 1);
                moved = true;
            }
        }
        if (!moved) break;
    }
    return place;
}

namespace {

// The captions of the program's other shown windows.
std::vector<QRect> OtherCaptions(const QWidget* self) {
    std::vector<QRect> captions;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == self || !w->isVisible() || w->isMinimized()) continue;
        const QRect frame = w->frameGeometry();
        const QRect caption(frame.topLeft(), QPoint(frame.right(), w->geometry().top() - 1));
        if (caption.height() > 0) captions.push_back(caption);
    }
    return captions;
}

QPoint OnScreen(QPoint place, QSize frameSize, const QRect& screen) {
    place.setX(std::max(screen.left(), std::min(place.x(), screen.right() + 1 - frameSize.width())));
    place.setY(std::max(screen.top(), std::min(place.y(), screen.bottom() + 1 - frameSize.height())));
    return place;
}

}  // namespace

QPoint ClearOfCaptionsOnScreen(QPoint place, QSize frameSize, const QWidget* self, const QRect& screen) {
    const QPoint below = ClearOfCaptions(place, frameSize, self);
    if (OnScreen(below, frameSize, screen) == below) return below;
    QPoint at = OnScreen(below, frameSize, screen);
    const std::vector<QRect> captions = OtherCaptions(self);
    // Right of each caption it covers, as long as that still fits; else left of it.
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (const QRect& c : captions) {
            if (!QRect(at, frameSize).intersects(c)) continue;
            if (c.right() + 1 + frameSize.width() <= screen.right() + 1)
                at.setX(c.right() + 1);
            else if (c.left() - frameSize.width() >= screen.left())
                at.setX(c.left() - frameSize.width());
            else
                continue;
            moved = true;
        }
        if (!moved) break;
    }
    return OnScreen(at, frameSize, screen);
}

void PlaceFrameBelowOwner(QWidget* w, const QWidget* owner, QPoint offset) {
    QPoint place = ClientOrigin(owner) + offset;
    if (owner != nullptr) place.setY(std::max(place.y(), FrameOf(owner).bottom() + 1));
    const QMargins m = FrameMarginsLike(owner);
    place = ClearOfToolsPanel(place, m);
    PlaceFrameAt(w, ClearOfCaptions(place, w->size().grownBy(m), w));
    KeepFrameOnScreen(w);
}

QPoint BoxFramePlace(const QRect& screen, const QRect& over, QSize box) {
    QPoint at = over.center() - QPoint(box.width() / 2, box.height() / 2);
    if (over.height() <= box.height()) at.setY(over.bottom() + 1);
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - box.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - box.height())));
    return at;
}

namespace {

// The window a box of `owner` belongs over: the owner, unless it is a bar no taller than the
// box; then the largest other window of the program shown, where there is one.
const QWidget* WindowWorkedIn(const QWidget* owner, const QWidget* box) {
    if (owner == nullptr || owner->frameGeometry().height() > box->frameGeometry().height()) return owner;
    const QWidget* best = owner;
    int bestArea = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == box || w == owner || !w->isVisible() || w->windowType() == Qt::Tool || w->isMinimized()) continue;
        const int area = w->width() * w->height();
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

// Waits for the box's first showing, when its size is final, and for its frame; then puts the
// frame over the window worked in.
class OwnerPlacer : public QObject {
public:
    explicit OwnerPlacer(QWidget* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::Show) {
            tries_ = 0;
            QTimer::singleShot(0, this, [this] { Poll(); });
        }
        return false;
    }

private:
    void Poll() {
        if (!box_->isVisible()) return;
        QWindow* handle = box_->windowHandle();
        const bool framed = handle != nullptr && !handle->frameMargins().isNull();
        if (!framed && ++tries_ < 40) {  // no frame yet: look again for a while
            QTimer::singleShot(50, this, [this] { Poll(); });
            return;
        }
        const QWidget* owner = box_->parentWidget() ? box_->parentWidget()->window() : nullptr;
        const QWidget* over = WindowWorkedIn(owner, box_);
        const QScreen* screen = box_->screen() ? box_->screen() : QGuiApplication::primaryScreen();
        if (over == nullptr || screen == nullptr) return;
        const QMargins m = FrameMarginsLike(framed ? box_ : over);
        const QPoint at = BoxFramePlace(screen->availableGeometry(), over->frameGeometry(), box_->size().grownBy(m));
        if (handle != nullptr)
            handle->setFramePosition(at);
        else
            box_->move(at);
    }

    QWidget* box_;
    int tries_ = 0;
};

}  // namespace

void PlaceOverOwnerWhenShown(QWidget* box) { new OwnerPlacer(box); }

ViewsPlace PlaceViews(const QRect& screen, const QRect& stripFrame, QSize viewerFrame) {
    const int height = stripFrame.height();
    const QPoint right(stripFrame.right() + 1, stripFrame.top());
    if (screen.contains(QRect(right, viewerFrame))) return {right, height};
    const QPoint below(stripFrame.left(), stripFrame.bottom() + 1);
    if (screen.contains(QRect(below, viewerFrame))) return {below, height};
    // Below a shorter strip window: it keeps at least two thirds of its height.
    const int shorter = screen.bottom() + 1 - viewerFrame.height() - stripFrame.top();
    if (shorter >= height - height / 3 && stripFrame.left() + viewerFrame.width() <= screen.right() + 1)
        return {QPoint(stripFrame.left(), stripFrame.top() + shorter), shorter};
    // The screen's bottom-right corner, over the strip window.
    const int x = std::max(screen.left(), screen.right() + 1 - viewerFrame.width());
    const int y = std::max(screen.top(), screen.bottom() + 1 - viewerFrame.height());
    return {QPoint(x, y), height};
}

namespace {

// Lays the two out now, from the frames the window manager is expected to give them.
void LayOutViews(QWidget* viewer, QWidget* strip) {
    const QScreen* screen = strip->screen() ? strip->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // Before the strip window is framed, the margins of a framed window of the program.
    const QMargins m = FrameMarginsLike(strip->isVisible() ? strip : strip->parentWidget());
    const QRect stripFrame(strip->pos(), strip->size().grownBy(m));
    const ViewsPlace place = PlaceViews(screen->availableGeometry(), stripFrame, viewer->size().grownBy(m));
    if (place.stripFrameHeight != stripFrame.height())
        strip->resize(strip->width(), place.stripFrameHeight - m.top() - m.bottom());
    PlaceFrameAt(viewer, place.viewer);
}

// Lays the two out again from their real frames once the window manager has framed both and
// their frames have stayed the same for one look.
class ViewsPlacer : public QObject {
public:
    ViewsPlacer(QWidget* viewer, QWidget* strip) : QObject(viewer), viewer_(viewer), strip_(strip) {
        QTimer::singleShot(50, this, [this] { Poll(); });
    }

private:
    static QMargins Margins(const QWidget* w) {
        return w->isVisible() && w->windowHandle() != nullptr ? w->windowHandle()->frameMargins() : QMargins();
    }
    void Poll() {
        if (strip_.isNull()) return;
        const QMargins s = Margins(strip_), v = Margins(viewer_);
        const QRect stripFrame = strip_->frameGeometry(), viewerFrame = viewer_->frameGeometry();
        if (!s.isNull() && !v.isNull() && s == lastStrip_ && v == lastViewer_ && stripFrame == lastStripFrame_) {
            Apply(stripFrame, viewerFrame.size());
            deleteLater();
            return;
        }
        lastStrip_ = s;
        lastViewer_ = v;
        lastStripFrame_ = stripFrame;
        if (++tries_ < 60) QTimer::singleShot(50, this, [this] { Poll(); });
    }
    void Apply(const QRect& stripFrame, QSize viewerFrame) {
        const QScreen* screen = strip_->screen() ? strip_->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        const ViewsPlace place = PlaceViews(screen->availableGeometry(), stripFrame, viewerFrame);
        if (place.stripFrameHeight != stripFrame.height())
            strip_->resize(strip_->width(), strip_->height() - (stripFrame.height() - place.stripFrameHeight));
        viewer_->windowHandle()->setFramePosition(place.viewer);
    }

    QWidget* viewer_;
    QPointer<QWidget> strip_;
    QMargins lastStrip_, lastViewer_;
    QRect lastStripFrame_;
    int tries_ = 0;
};

}  // namespace

void PlaceViewerBesideStrip(QWidget* viewer, QWidget* strip) {
    LayOutViews(viewer, strip);
    new ViewsPlacer(viewer, strip);
}

}  // namespace rr
