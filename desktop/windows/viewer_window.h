#pragma once
// The 360-degree viewer window.

#include <cstdint>

#include <QDialog>
#include <QString>

class QWidget;
class QTimer;

namespace rr {

struct App;

/// Creates the viewer window (window 3 of the table), hidden, owned by `owner`; its client
/// area is the viewer picture (app.viewerWidth x app.viewerHeight).
QWidget* CreateViewerWindow(App& app, QWidget* owner);
void StartViewerTimer(App& app);  ///< timer 1465, every 80 ms
void StopViewerTimer(App& app);
/// Re-renders the viewer at once (nothing while it is hidden).
void RepaintViewer(App& app);
/// The viewer tools panel's arrow pad: the motion command the timer acts on as if that key
/// were held (37 left, 39 right, 38 up, 40 down, 16 zoom in, 17 zoom out, 0 none).
void SetViewerMotion(App& app, int32_t command);
/// The viewer tools panel's stop button: motion command 0, moving and zoom flags cleared,
/// the viewer repainted.
void StopViewerMotion(App& app);
/// Rebuilds the viewer's lookup tables for the current panorama size (engine hook).
void BuildViewerTables(App& app);
/// Resets the viewer after a full engine reset (engine hook): panorama W and H, field of
/// view 65, yaw -90, pitch 0, flags, and the picture size app.viewerWidth x app.viewerHeight.
void ResetViewer(App& app);

/// The viewer window: renders the view on every paint; mouse, keys and the timer drive the
/// motion state in app.viewer. Input is ignored while the busy flag is set.
class ViewerWindow : public QDialog {
    Q_OBJECT
public:
    ViewerWindow(App& app, QWidget* owner);
    QTimer* Timer() const { return timer_; }
    /// Repeats a held Shift or Ctrl every 80 ms between its press and its release.
    QTimer* HeldKeyTimer() const { return heldKeyTimer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void accept() override {}
    void reject() override {}

private:
    void Tick();
    void RepeatHeldKey();
    void ReleaseHeldKey();

    App& app_;
    QTimer* timer_ = nullptr;
    QTimer* heldKeyTimer_ = nullptr;
    int32_t heldKey_ = 0;  // kViewZoomIn or kViewZoomOut while that key is held, else 0
};

}  // namespace rr
