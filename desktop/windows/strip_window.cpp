// The strip window: draws the panorama at the strip zoom with the selected Sorvi's markers
// and the seam centre lines, pans by dragging at a fifth of the pointer's speed, and paints
// the imposition mask with the right button in Clear Logic mode.

#include "desktop/windows/strip_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/engine/mask_brush.h"
#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/commands/level_command.h"
#include "desktop/cursors.h"
#include "desktop/ids.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/window_layout.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

// Shared by the dialog palette and the canvas fill, so any area the panorama leaves uncovered
// matches the window around it.
const QColor kStripBackground(180, 180, 160);

/// Floor of a / 2 for any sign.
int32_t HalfFloor(int32_t a) { return static_cast<int32_t>(std::floor(a / 2.0)); }

// Null until CreateStripWindow has run, so each caller checks it before use.
StripWindow* Strip(App& app) { return app.stripWindow; }

/// The client area proper: paints the panorama and takes the pointer.
class StripCanvas : public QWidget {
public:
    // Mouse tracking delivers moves with no button held, so the pen pointer follows the pointer in
    // Clear Logic. NoFocus leaves key input to other windows.
    StripCanvas(StripWindow* owner, App& app) : QWidget(owner), strip_(owner), app_(app) {
        setMouseTracking(true);
        // PaintCanvas fills the whole canvas itself, so Qt is told not to erase the background
        // before each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The horizon overlay is drawn after PaintCanvas so it lies over the panorama. PaintCanvas's
    // own painter ends when it returns, before this one begins.
    void paintEvent(QPaintEvent*) override {
        strip_->PaintCanvas();
        if (!horizonFrom_) return;
        // The horizon being dragged: a line from where it was taken to the pointer.
        QPainter p(this);
        p.setPen(QPen(QColor(255, 255, 0), 1, Qt::DashLine));
        p.drawLine(dragStart_, dragNow_);
        // A 24-pixel horizontal tick marks where the dragged horizon would now lie.
        p.drawLine(dragNow_ - QPoint(12, 0), dragNow_ + QPoint(12, 0));
    }
    void resizeEvent(QResizeEvent*) override {
        // During construction app.stripWindow is not yet set, so early resizes do nothing.
        // Afterwards every canvas resize recomputes the ranges and scrolls back to the origin.
        if (app_.stripWindow == strip_) UpdateStripRanges(app_, true);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Ctrl with the left button takes hold of the horizon instead of scrolling.
        horizonFrom_ = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier);
        // While a horizon drag runs, moves and presses do not reach the window, so there is no
        // panning or painting until the left button is released.
        if (horizonFrom_) {
            dragStart_ = dragNow_ = e->position().toPoint();
            setCursor(Qt::SizeVerCursor);
            return;
        }
        // Every other press goes to the window: the left button starts a pan, and the right button
        // paints in Clear Logic.
        strip_->CanvasMousePress(e->position().toPoint(), e->button());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (horizonFrom_) {
            dragNow_ = e->position().toPoint();
            // Only the overlay changes, so a queued update is enough.
            update();
            return;
        }
        strip_->CanvasMouseMove(e->position().toPoint(), e->buttons(), e->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Releases of other buttons leave a horizon drag running. Without a horizon drag a release
        // does nothing, because panning keeps no state to end.
        if (!horizonFrom_ || e->button() != Qt::LeftButton) return;
        horizonFrom_ = false;
        update();
        // The pointer shape is restored first, since HorizonDragged may still ignore the drag
        // (busy, or no vertical travel).
        strip_->UpdatePointerShape(e->position().toPoint());
        strip_->HorizonDragged(dragStart_, e->position().toPoint());
    }
    void enterEvent(QEnterEvent* e) override { strip_->UpdatePointerShape(e->position().toPoint()); }

private:
    StripWindow* strip_;
    App& app_;
    bool horizonFrom_ = false;  // a horizon drag is under way
    QPoint dragStart_, dragNow_;
};

}  // namespace

// A non-modal window with minimise and maximise buttons. closeEvent refuses the close box, and
// accept and reject do nothing, so the window stays open.
StripWindow::StripWindow(App& app, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      app_(app) {
    setWindowTitle(QStringLiteral("Main rect window"));
    setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));  // "VIDEO"
    setModal(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kStripBackground);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // Fills the palette's Window colour behind the scroll bars and into the corner between them.
    setAutoFillBackground(true);

    canvas_ = new StripCanvas(this, app);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    // The ranges start empty until UpdateStripRanges knows the zoom and client size. Steps of 1
    // and 10 match the steps ScrollAction applies itself.
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setRange(0, 0);
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(canvas_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    // ScrollAction keeps scrollX and scrollY as the authority: it applies the action to them and
    // then sets the bar back from them.
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int a) { ScrollAction(hbar_, scrollX, a); });
    connect(vbar_, &QScrollBar::actionTriggered, this, [this](int a) { ScrollAction(vbar_, scrollY, a); });

    // Size given in dialog units, so it follows the font.
    resize(DluSize(576, 370));
    // The frame starts below the main window's frame, so that raising the main window never
    // covers this caption, and right of the tools panel.
    PlaceFrameBelowOwner(this, owner, DluPoint(98, 19));
}

// Measures the canvas, not the dialog, so the scroll bars are left out. Callers measure again
// before each use, because the canvas can be resized at any time.
void StripWindow::MeasureClient() {
    clientWidth = canvas_->width();
    clientHeight = canvas_->height();
}

// The lower bound is applied before the upper one. When a maximum is negative (the panorama fits
// that way), the position ends at that negative value: scrollMaxY = -20 gives scrollY = -20.
void StripWindow::ClampScroll() {
    if (scrollY < 0) scrollY = 0;
    if (scrollY > scrollMaxY) scrollY = scrollMaxY;
    if (scrollX < 0) scrollX = 0;
    if (scrollX > scrollMaxX) scrollX = scrollMaxX;
}

void StripWindow::SetBarPositions() {
    vbar_->setSliderPosition(std::max(0, scrollY));
    hbar_->setSliderPosition(std::max(0, scrollX));
}

// While the engine is busy, the bar is snapped back to the stored position and nothing scrolls.
// Otherwise a step of 1 or 10 display pixels, or the dragged slider position, is applied, clamped
// and written to both bars, and both views are repainted.
void StripWindow::ScrollAction(QScrollBar* bar, int32_t& scroll, int action) {
    if (app_.engine.busy) {
        bar->setSliderPosition(std::max(0, scroll));
        return;
    }
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: scroll -= 1; break;
        case QAbstractSlider::SliderSingleStepAdd: scroll += 1; break;
        case QAbstractSlider::SliderPageStepSub: scroll -= 10; break;
        case QAbstractSlider::SliderPageStepAdd: scroll += 10; break;
        case QAbstractSlider::SliderMove: scroll = bar->sliderPosition(); break;
        default: break;
    }
    ClampScroll();
    SetBarPositions();
    RepaintViews(app_);
}

// The close box is refused, so the strip window cannot be closed from its caption.
void StripWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// Refits only once, after the geometry change that FillBelowOwner makes. Ordinary resizes are
// handled by the canvas recomputing its ranges.
void StripWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The canvas has its new size already (the layout runs first): the panorama fits it.
    if (refitOnResize_ && app_.stripWindow == this) {
        refitOnResize_ = false;
        FitStripZoom(app_);
        RedrawStripWindow(app_);
    }
}

void StripWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Deferred through a zero timer, so FillBelowOwner runs after the state change has finished.
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        QTimer::singleShot(0, this, [this] { FillBelowOwner(); });
}

void StripWindow::FillBelowOwner() {
    // Does nothing once the window is no longer maximised, so a repeated call has no effect.
    if (!isMaximized()) return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QMargins m = FrameMarginsLike(this);
    const QWidget* owner = parentWidget();
    // The top is the first row below the owner's frame, but never above the screen's work area.
    const int top = owner != nullptr ? std::max(area.top(), owner->frameGeometry().bottom() + 1) : area.top();
    const int left = std::max(area.left(), ToolsPanelFrameWidth(m));
    const QRect frame(QPoint(left, top), area.bottomRight());
    // The window leaves the maximised state and then takes the computed frame. refitOnResize_ is
    // set before setGeometry so that the resize it causes fits the zoom to the new width.
    showNormal();
    refitOnResize_ = true;
    // setGeometry takes the client rectangle, so the frame margins are removed from the frame
    // rectangle.
    setGeometry(frame.marginsRemoved(m));
}

bool StripWindow::event(QEvent* event) {
    // Activating the window refreshes the tools panel's X, Y and rotation labels, except while the
    // engine is busy.
    if (event->type() == QEvent::WindowActivate && !app_.engine.busy) ShowSelectedValues(app_, kStripWindow);
    return QDialog::event(event);
}

void StripWindow::UpdatePointerShape(const QPoint& clientPos) {
    if (app_.engine.busy) {
        canvas_->setCursor(Qt::WaitCursor);
        return;
    }
    if (!app_.engine.clearLogic) {
        canvas_->setCursor(Qt::ArrowCursor);
        return;
    }
    // Measured from the window's outer top-left corner, as the painting area begins below
    // the caption.
    const QPoint outer = canvas_->mapToGlobal(clientPos) - frameGeometry().topLeft();
    MeasureClient();
    // The pen pointer shows only while the outer position is right of x = 0, more than 32 pixels
    // down, and inside the client width and height.
    if (outer.x() > 0 && outer.x() < clientWidth && outer.y() > 32 && outer.y() < clientHeight) {
        static const char* const kPens[] = {"edit", "edit1", "edit2", "edit3", "clear"};
        // penKind is clamped to 0..4, so it always indexes kPens.
        const int32_t kind = std::clamp(app_.engine.penKind, 0, 4);
        canvas_->setCursor(ShellCursor(kPens[kind]));
    } else {
        canvas_->setCursor(Qt::ArrowCursor);
    }
}

// Draws only a panorama of 2N x N with enough pixels at a zoom above zero. Any other case leaves
// just the background.
void StripWindow::PaintCanvas() {
    QPainter p(canvas_);
    MeasureClient();
    const int32_t cw = clientWidth, ch = clientHeight;
    p.fillRect(QRect(0, 0, cw, ch), kStripBackground);
    const Engine& e = app_.engine;
    const int32_t N = e.N;
    const float z = app_.stripZoom;
    const PixelImage& pano = e.panorama;
    if (!(z > 0.0f) || N <= 0 || pano.width != 2 * N || pano.height != N ||
        pano.pixels.size() < size_t(pano.width) * size_t(pano.height))
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const float inv = 1.0f / z;
    // The displayed size is 2N and N divided by the zoom: N = 1000 and z = 2 give 1000 x 500.
    const int32_t dw = nint(2.0 * N * inv), dh = nint(double(N) * inv);
    // On an axis where the panorama is larger than the canvas, it is shifted by the scroll
    // position. Where it fits, it is centred and the scroll is ignored: cw = 1200 and dw = 1000
    // give x0 = 100.
    const int32_t x0 = cw < dw ? -scrollX : HalfFloor(cw - dw);
    const int32_t y0 = ch < dh ? -scrollY : HalfFloor(ch - dh);

    // The pixel block seen as a top-down picture, turned upside down while drawing.
    const QImage image(reinterpret_cast<const uchar*>(pano.pixels.data()), pano.width, pano.height, pano.width * 4,
                       QImage::Format_RGB32);
    p.save();
    // Translating to the bottom edge and scaling y by a negative factor turns the bottom-up rows
    // upright while scaling the picture to dw x dh.
    p.translate(x0, y0 + dh);
    p.scale(double(dw) / pano.width, -double(dh) / pano.height);
    p.drawImage(QPointF(0, 0), image);
    p.restore();

    // Markers are dash-dot blue lines, and the opaque background mode fills their gaps with
    // yellow.
    QPen pen(QColor(0, 0, 255), 1, Qt::DashDotLine);
    p.setPen(pen);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(255, 255, 0));
    const int32_t ym = HalfFloor(ch);
    // Maps a panorama column to a canvas x: the column divided by the zoom, plus the offset.
    auto X = [&](int32_t u) { return nint(double(inv) * u + x0); };
    // Columns a quarter and three quarters of the way across the 2N panorama, less one: N = 1000
    // gives 499 and 1499.
    const int32_t u1 = N / 2 - 1, u2 = 2 * N - N / 2 - 1;
    auto vertical = [&](int32_t x, int32_t reach) { p.drawLine(x, ym - reach, x, ym + reach); };
    // Sorvi 1 is marked at u1 and u2, with lines running out to the panorama's left and right
    // edges. Sorvis 2 and 3 are marked at X and X + N, joined by a line.
    switch (e.selected) {
        case kSelectSorvi1:
            vertical(X(u1), 40);
            p.drawLine(X(u1), ym, x0, ym);
            vertical(X(u2), 40);
            p.drawLine(X(u2), ym, x0 + dw, ym);
            break;
        case kSelectSorvi2:
            vertical(X(e.X2), 40);
            vertical(X(N + e.X2), 40);
            p.drawLine(X(e.X2), ym, X(N + e.X2), ym);
            break;
        case kSelectSorvi3:
            vertical(X(e.X3), 40);
            vertical(X(N + e.X3), 40);
            p.drawLine(X(e.X3), ym, X(N + e.X3), ym);
            break;
        default: break;
    }
    if (app_.seamLineOff == 0) {
        p.setBackground(QColor(0, 255, 0));
        vertical(HalfFloor(X(e.X3) + X(u1)), 80);
        vertical(HalfFloor(X(N + e.X3) + X(e.X2)), 80);
        vertical(HalfFloor(X(N + e.X2) + X(u2)), 80);
    }
}

// A left press only records the pointer and sets the move cursor. The pan itself happens in
// CanvasMouseMove, from the change between the last two pointer positions. A right press in Clear
// Logic also lays the first dab.
void StripWindow::CanvasMousePress(const QPoint& pos, Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        canvas_->setCursor(Qt::SizeAllCursor);
        previousPointer = pointer;
        pointer = pos;
        ClampScroll();
    } else if (button == Qt::RightButton && app_.engine.clearLogic) {
        previousPointer = pointer;
        pointer = pos;
        ClampScroll();
        PaintAtPointer(pos.x(), pos.y());
    }
}

// Every move updates the pointer shape and the pointer history, even with a key held, so a later
// pan measures from a fresh position.
void StripWindow::CanvasMouseMove(const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UpdatePointerShape(pos);
    previousPointer = pointer;
    pointer = pos;
    // Any modifier held stops both panning and painting.
    if (mods != Qt::NoModifier) return;
    // The buttons must match exactly, so holding both buttons does neither.
    if (buttons == Qt::LeftButton) {
        canvas_->setCursor(Qt::SizeAllCursor);
        // The scroll moves a fifth of the pointer's travel, in the opposite direction: dragging 10
        // pixels right scrolls 2 pixels left.
        scrollY = nint(scrollY + 0.2 * (previousPointer.y() - pos.y()));
        scrollX = nint(scrollX + 0.2 * (previousPointer.x() - pos.x()));
        ClampScroll();
        SetBarPositions();
        RepaintViews(app_);
    } else if (buttons == Qt::RightButton && app_.engine.clearLogic) {
        PaintAtPointer(pos.x(), pos.y());
    }
}

// The heading spreads the 2N columns over 360 degrees and samples at the column centre. The rise
// is turned into degrees at N rows per 180. N = 1000, z = 1, scrollX = 0 and from.x = 499 give a
// heading of 89.91, and a 10-pixel upward drag gives 1.8 degrees.
void StripWindow::HorizonDragged(const QPoint& from, const QPoint& to) {
    const Engine& e = app_.engine;
    if (e.busy || to.y() == from.y() || e.N <= 0) return;
    MeasureClient();
    const double z = double(app_.stripZoom);
    // Panorama columns under the pointer, and the rise in panorama rows (the canvas shows the
    // panorama upright: down the screen is down the scene).
    const double column = z * (scrollX + from.x());
    const double rise = z * (from.y() - to.y());
    const double heading = (column + 0.5) * 360.0 / (2.0 * e.N);
    TurnHorizon(app_, heading, rise * 180.0 / e.N);
}

// Converts the client point to panorama pixels at the zoom. Vertically, the centring offset is
// taken off when the panorama is shorter than the canvas, and the scroll is added otherwise. z =
// 2, a 600-pixel-high canvas and N = 1000 give h = 500 and offset 50, so y = 150 maps to row 200.
void StripWindow::PaintAtPointer(int32_t x, int32_t y) {
    Engine& e = app_.engine;
    // A dab re-blends a seam: not while a long operation works on the Sorvis.
    if (e.busy) return;
    MeasureClient();
    const float z = app_.stripZoom;
    const int32_t h = nint(e.N / double(z));
    const int32_t yp =
        clientHeight < h ? nint(double(z) * (scrollY + y)) : nint(double(z) * (y - HalfFloor(clientHeight - h)));
    const int32_t xp = nint(double(z) * (scrollX + x));
    // No dab while the panorama is narrower than the canvas, which makes scrollMaxX negative.
    if (scrollMaxX < 0) return;
    if (PaintMaskDab(e, xp, yp, e.penKind, app_.penSize, app_.penSoftness) == 0) return;
    // Repaints only a 72-pixel square around the pointer, from 32 pixels left and up to 40 pixels
    // right and down.
    canvas_->repaint(QRect(x - 32, y - 32, 72, 72));
}

// ---- operations on the strip window of the App ----

QWidget* CreateStripWindow(App& app, QWidget* owner) {
    // A repeated call returns the existing window. The App's pointer and its window table both
    // refer to this one instance.
    if (app.stripWindow) return app.stripWindow;
    auto* strip = new StripWindow(app, owner);
    app.stripWindow = strip;
    app.windows[kStripWindow].window = strip;
    return strip;
}

void RepaintViews(App& app) {
    // repaint draws at once rather than queueing, so a scroll shows before the next input is
    // handled. The viewer is redrawn after it.
    if (StripWindow* strip = Strip(app)) strip->Canvas()->repaint();
    RepaintViewer(app);
}

void RedrawStripWindow(App& app) {
    // The canvas paints every pixel of its own (opaque), so updating the window around it
    // would not reach it: the canvas itself is updated.
    if (StripWindow* strip = Strip(app)) strip->Canvas()->update();
}

void FitStripZoom(App& app) {
    // 1.78 stays as the zoom while no strip window exists. Otherwise the zoom makes the whole 2N
    // width fit the canvas: N = 1000 and a 500-pixel canvas give 4.
    app.stripZoom = 1.78f;
    StripWindow* strip = Strip(app);
    if (!strip) return;
    strip->MeasureClient();
    app.stripZoom = static_cast<float>(2 * app.engine.N) / static_cast<float>(std::max(1, strip->clientWidth));
    UpdateStripRanges(app, true);
}

// The zoom is kept between a / 4 and 2a, where a is the panorama-to-canvas width ratio, rounded. N
// = 1000 and cw = 500 give a = 4, so z stays within 1..8. Each scroll maximum is the displayed
// size less the canvas size.
void UpdateStripRanges(App& app, bool /*erase: the canvas paints its whole background*/) {
    StripWindow* strip = Strip(app);
    if (!strip) return;
    strip->MeasureClient();
    const int32_t N = app.engine.N;
    const int32_t cw = std::max(1, strip->clientWidth), ch = strip->clientHeight;
    // a = 0 (a client more than four times wider than the panorama's half) would allow no
    // zoom at all; it is taken as 1.
    const int32_t a = std::max(1, nint(2.0 * N / cw));
    float& z = app.stripZoom;
    if (2.0f * a < z) z = 2.0f * a;
    if (a / 4.0f > z) z = a / 4.0f;
    strip->scrollMaxX = nint(2.0 * N / z - cw);
    strip->scrollMaxY = nint(double(N) / z - ch);
    // Both positions return to 0 on every call, so any zoom change or resize scrolls back to the
    // top-left.
    strip->scrollX = strip->scrollY = 0;
    strip->VerticalBar()->setRange(0, std::max(0, strip->scrollMaxY));
    strip->HorizontalBar()->setRange(0, std::max(0, strip->scrollMaxX));
    strip->SetBarPositions();
    // Either panel hook may be unset, so each is checked before it is called. The zoom is shown
    // with two decimals.
    if (app.setPanelLabel) app.setPanelLabel(kStripWindow, kLabelZoom, QString::number(double(z), 'f', 2));
    if (app.repaintPanel) app.repaintPanel(kStripWindow);
    strip->Canvas()->repaint();
}

// Sorvis 2 and 3 scroll to their stored X and Y, taken as display pixels. Any other selection
// scrolls to the origin. The position is then clamped to the current ranges.
void ScrollToSelectedSorvi(App& app) {
    StripWindow* strip = Strip(app);
    if (!strip) return;
    const Engine& e = app.engine;
    switch (e.selected) {
        case kSelectSorvi2:
            strip->scrollX = e.X2;
            strip->scrollY = e.Y2;
            break;
        case kSelectSorvi3:
            strip->scrollX = e.X3;
            strip->scrollY = e.Y3;
            break;
        default: strip->scrollX = strip->scrollY = 0; break;
    }
    strip->ClampScroll();
    strip->SetBarPositions();
    RepaintViews(app);
}

// Sorvi 1, and any selection other than 2 or 3, shows 0, 0 and rotation[0]. Without a panel hook
// nothing is shown.
void ShowSelectedValues(App& app, int32_t panel) {
    const Engine& e = app.engine;
    QString x = QStringLiteral("0"), y = QStringLiteral("0");
    float r = e.rotation[0];
    if (e.selected == kSelectSorvi2) {
        x = QString::number(e.X2);
        y = QString::number(e.Y2);
        r = e.rotation[1];
    } else if (e.selected == kSelectSorvi3) {
        x = QString::number(e.X3);
        y = QString::number(e.Y3);
        r = e.rotation[2];
    }
    if (!app.setPanelLabel) return;
    app.setPanelLabel(panel, kLabelX, x);
    app.setPanelLabel(panel, kLabelY, y);
    app.setPanelLabel(panel, kLabelRotation, QString::number(double(r), 'f', 2));
}

void StripStitchDone(App&) {}

}  // namespace rr
