// The viewer window: a perspective view of the panorama rendered into the frame buffer on
// every paint and drawn unscaled. The 80 ms timer replays the motion command.

#include "desktop/windows/viewer_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "core/viewer/viewer_motion.h"
#include "core/viewer/viewer_render.h"
#include "desktop/app.h"
#include "desktop/ids.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/windows/strip_window.h"

namespace rr {

namespace {

/// Virtual-key code of a Qt key the viewer reacts to, 0 for others.
int32_t ViewerKey(int key) {
    switch (key) {
        case Qt::Key_Shift: return kViewZoomIn;
        case Qt::Key_Control: return kViewZoomOut;
        case Qt::Key_Left: return kViewLeft;
        case Qt::Key_Up: return kViewUp;
        case Qt::Key_Right: return kViewRight;
        case Qt::Key_Down: return kViewDown;
        default: return 0;
    }
}

}  // namespace

ViewerWindow::ViewerWindow(App& app, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      app_(app) {
    setWindowTitle(QStringLiteral("[360] panoramic viewer"));
    setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));  // "VIDEO"
    setModal(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeAllCursor);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("1465"));
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    // X11 does not repeat a held modifier key: while Shift or Ctrl is held, this timer
    // repeats its press at the viewer timer's rate until the key is released.
    heldKeyTimer_ = new QTimer(this);
    heldKeyTimer_->setInterval(80);
    connect(heldKeyTimer_, &QTimer::timeout, this, [this] { RepeatHeldKey(); });
    // The client area is the picture: a fixed size, changed only by the viewer size command.
    setFixedSize(app.viewerWidth, app.viewerHeight);
    // Beside the strip window when that is its owner (the commands lay the two out); else
    // below the owner's client area.
    PlaceFrameFromClient(this, owner, DluPoint(98, 130));
}

void ViewerWindow::RepeatHeldKey() {
    if (heldKey_ == 0 || app_.engine.busy) return;
    if (ViewerKeyDown(app_.viewer, heldKey_)) RepaintViewer(app_);
}

void ViewerWindow::ReleaseHeldKey() {
    heldKeyTimer_->stop();
    heldKey_ = 0;
}

void ViewerWindow::focusOutEvent(QFocusEvent* event) {
    // A key released elsewhere never reports here: the zoom ends with the focus.
    if (heldKey_ != 0) {
        ViewerKeyUp(app_.viewer, heldKey_);
        ReleaseHeldKey();
    }
    QDialog::focusOutEvent(event);
}

void ViewerWindow::Tick() {
    if (app_.engine.busy) return;
    if (ViewerTimerTick(app_.viewer)) RepaintViewer(app_);
}

void ViewerWindow::paintEvent(QPaintEvent*) {
    ViewerState& v = app_.viewer;
    if (v.width != app_.viewerWidth || v.height != app_.viewerHeight || v.frame.empty())
        SetViewerSize(v, app_.viewerWidth, app_.viewerHeight);
    const bool outside = !frameGeometry().contains(QCursor::pos());
    const ViewStep step = RenderViewerFrame(v, app_.engine.panorama, outside);
    if (step.writeLabel)
        if (app_.setPanelLabel)
            app_.setPanelLabel(kViewerWindow, kLabelZoom, QString::fromStdString(ViewerZoomLabel(v.fov)));
    // Drawn even when the render stopped early, so the window keeps showing the last view.
    QPainter p(this);
    const QImage frame(reinterpret_cast<const uchar*>(v.frame.data()), v.width, v.height, v.width * 4,
                       QImage::Format_RGB32);
    p.translate(0, v.height);
    p.scale(1, -1);
    p.drawImage(QPoint(0, 0), frame);
}

// The close box hides the viewer; the tools panel's viewer button shows it again.
void ViewerWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (QWidget* strip = app_.windows[kStripWindow].window) {
        strip->activateWindow();
        strip->setFocus();
    }
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (app_.engine.busy) return;
    const int32_t key = ViewerKey(event->key());
    if ((key == kViewZoomIn || key == kViewZoomOut) && !event->isAutoRepeat()) {
        heldKey_ = key;
        heldKeyTimer_->start();
    }
    if (ViewerKeyDown(app_.viewer, key)) RepaintViewer(app_);
}

void ViewerWindow::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its press only, as the platform the program was made for does.
    if (app_.engine.busy || event->isAutoRepeat()) return;
    const int32_t key = ViewerKey(event->key());
    if (key != 0 && key == heldKey_) ReleaseHeldKey();
    if (ViewerKeyUp(app_.viewer, key)) RepaintViewer(app_);
}

void ViewerWindow::mousePressEvent(QMouseEvent* event) {
    if (app_.engine.busy || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    ViewerLeftDown(app_.viewer, pos.x(), pos.y());
    RepaintViewer(app_);
}

void ViewerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (app_.engine.busy || event->button() != Qt::LeftButton) return;
    ViewerLeftUp(app_.viewer);
    RepaintViewer(app_);
}

void ViewerWindow::mouseMoveEvent(QMouseEvent* event) {
    // The four-way pointer below the top 20 pixels of the window, the hourglass while busy.
    const QPoint pos = event->position().toPoint();
    const int32_t fromTop = pos.y() + (geometry().top() - frameGeometry().top());
    setCursor(app_.engine.busy ? Qt::WaitCursor : (fromTop >= 20 ? Qt::SizeAllCursor : Qt::ArrowCursor));
    if (app_.engine.busy) return;
    const bool leftAlone = event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    if (ViewerMouseMove(app_.viewer, pos.x(), pos.y(), leftAlone)) RepaintViewer(app_);
}

// ---- operations on the viewer of the App ----

QWidget* CreateViewerWindow(App& app, QWidget* owner) {
    if (app.viewerWindow) return app.viewerWindow;
    SetViewerSize(app.viewer, app.viewerWidth, app.viewerHeight);
    auto* viewer = new ViewerWindow(app, owner);
    app.viewerWindow = viewer;
    app.windows[kViewerWindow].window = viewer;
    return viewer;
}

void StartViewerTimer(App& app) {
    if (app.viewerWindow) app.viewerWindow->Timer()->start();
}

void StopViewerTimer(App& app) {
    if (app.viewerWindow) app.viewerWindow->Timer()->stop();
}

void RepaintViewer(App& app) {
    if (app.viewerWindow && app.viewerWindow->isVisible()) app.viewerWindow->repaint();
}

void SetViewerMotion(App& app, int32_t command) { ViewerCommandFromPanel(app.viewer, command); }

void StopViewerMotion(App& app) {
    ViewerStop(app.viewer);
    RepaintViewer(app);
}

void BuildViewerTables(App& app) { BuildViewerTables(app.viewer); }

void ResetViewer(App& app) {
    SetViewerSize(app.viewer, app.viewerWidth, app.viewerHeight);
    ResetViewer(app.viewer, app.engine.W, app.engine.H);
}

}  // namespace rr
