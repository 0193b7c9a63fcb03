#pragma once
// The strip window: the panorama zoomed and scrolled, with mask painting.

#include <cstdint>

#include <QDialog>
#include <QPoint>
#include <QString>

class QWidget;
class QScrollBar;

namespace rr {

struct App;

/// Creates the strip window (window 2 of the table), owned by `owner`.
QWidget* CreateStripWindow(App& app, QWidget* owner);
/// Stamps the logo band into the panorama and redraws the strip window and the viewer.
void RepaintViews(App& app);
/// Redraws the strip window's picture (a change of what it draws over the panorama, such as
/// the seam centre lines); nothing before the window exists.
void RedrawStripWindow(App& app);
/// Strip zoom := 1.78; once the window exists, 2N / client width, then UpdateStripRanges.
void FitStripZoom(App& app);
/// Limits app.stripZoom, recomputes the scroll ranges, resets the scroll positions, shows the
/// zoom value on the strip window's tools panel and repaints (erasing first when `erase`).
void UpdateStripRanges(App& app, bool erase);
/// Scrolls the strip window to the selected Sorvi.
void ScrollToSelectedSorvi(App& app);
/// Shows the selected Sorvi's position and rotation (labels 4001 to 4003) on the tools panel
/// of window `panel` of the window table (2 = the strip window's).
void ShowSelectedValues(App& app, int32_t panel = 2);
/// After every stitching and fixed rotation (engine hook; the strip window's message 3017):
/// the strip window has nothing to redo, the assembly has already repainted it.
void StripStitchDone(App& app);

/// The strip window. Its client area is the canvas beside the two scroll bars; scroll
/// positions and ranges are in display pixels, the zoom (app.stripZoom) in panorama pixels
/// per display pixel.
class StripWindow : public QDialog {
    Q_OBJECT
public:
    StripWindow(App& app, QWidget* owner);

    int32_t scrollX = 0, scrollY = 0;
    int32_t scrollMaxX = 0, scrollMaxY = 0;  ///< negative when the panorama fits that way
    int32_t clientWidth = 0, clientHeight = 0;
    QPoint pointer, previousPointer;  ///< last two pointer positions, client pixels

    QWidget* Canvas() const { return canvas_; }
    QScrollBar* HorizontalBar() const { return hbar_; }
    QScrollBar* VerticalBar() const { return vbar_; }

    void MeasureClient();
    void ClampScroll();
    /// Both scroll bars to the scroll positions (a negative position shows as 0).
    void SetBarPositions();
    /// Dab of the brush under client position (x, y), if Clear Logic allows.
    void PaintAtPointer(int32_t x, int32_t y);
    /// Pointer shape for a client position: hourglass while busy, the pen's pointer in
    /// Clear Logic inside the painting area, else the arrow.
    void UpdatePointerShape(const QPoint& clientPos);

    // Canvas events, handled here.
    void PaintCanvas();
    void CanvasMousePress(const QPoint& pos, Qt::MouseButton button);
    void CanvasMouseMove(const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    /// A drag of the horizon with Ctrl held, from client position `from` to `to`: the whole
    /// panorama turned so that the scene under `from` moves up or down as far as the pointer
    /// did (the heading under `from` gives the axis). Nothing for a drag without height.
    void HorizonDragged(const QPoint& from, const QPoint& to);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // Enter and Escape do not close the window either.
    void accept() override {}
    void reject() override {}

private:
    void ScrollAction(QScrollBar* bar, int32_t& scroll, int action);
    /// Maximising would cover the main window's menu and toolbar: the window fills the screen
    /// below the main window's frame and right of the tools panel instead, and the panorama
    /// is fitted to its new width.
    void FillBelowOwner();
    bool refitOnResize_ = false;

    App& app_;
    QWidget* canvas_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
};

}  // namespace rr
