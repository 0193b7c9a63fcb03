#pragma once
// Laying the square window over the fisheye circle and cutting the source square.

#include <cstdint>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QString>

#include "core/fisheye/cutout.h"
#include "core/fisheye/detect.h"
#include "core/image/pixel_image.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace rr {

struct App;

/// The positioning of a set's first picture (OpenSetCalls::position): shows the positioning
/// dialog over `shown` (the picture as displayed) with the detection `detected`, starting
/// from the saved window, until STOP (returns 1, `window` := the window chosen) or its close
/// command (returns 0: the set is abandoned). The set open before is still in place; nothing
/// else runs meanwhile (the busy flag is set while the dialog shows).
int32_t PositionFisheye(App& app, const PixelImage& shown, const CircleDetection& detected, SquareWindow& window);

/// A value in the format "-####;+####": zero and positive values behind "-", negative ones
/// behind "+" without their own sign (35 -> "-35", -35 -> "+35", 0 -> "-0").
QString FishNumber(int32_t value);

class PositioningDialog;

/// The preview pane: the picture in its own aspect, as large as fits 640 x 480 pixels (480 x
/// 640 in portrait mode) and centred there, with the square window and its circle on the
/// same scale, dragged with the left mouse button.
class PositioningPane : public QFrame {
public:
    PositioningPane(App& app, PositioningDialog& dialog, QWidget* parent);
    /// The side of the square window in picture pixels.
    int32_t Side() const;
    /// The side of the square window in preview pixels: 480 unless the picture is wider than
    /// 4:3 (taller in portrait mode), then less in proportion.
    int32_t SquarePixels() const;
    /// s: picture pixels per preview pixel, along both axes.
    float Scale() const;
    /// The drawing area: 640 x 480 (480 x 640 in portrait mode).
    QSize Area() const;
    /// Where the picture's top-left corner lies in the drawing area, and its size there.
    QPoint PictureOrigin() const { return origin_; }
    QSize PictureSize() const { return stretched_.size(); }
    /// Top-left corner of the square in preview pixels from the picture's corner; moves the window onto the detected centre
    /// first while Auto Lock is on.
    QPoint SquareCorner();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    App& app_;
    PositioningDialog& dialog_;
    QImage stretched_;
    QPoint origin_;
};

/// The dialog ` Correct positions of "fisheyes"`. Controls carry their identifiers as object
/// names ("415", "2001", ...). Its result is the square window chosen (`window`, `zoom`) and
/// how it ended (`result`).
class PositioningDialog : public QDialog {
public:
    /// Over `shown` (the picture as displayed; it must outlive the dialog) with the circle
    /// `detected` in it; the window and zoom start from the saved values (the detection's with
    /// Auto Lock on).
    PositioningDialog(App& app, const PixelImage& shown, const CircleDetection& detected, QWidget* owner);

    const PixelImage& shown;         ///< the picture as displayed (rows bottom-up)
    const CircleDetection detected;  ///< centre: column from the left, row from the bottom; diameter / height
    SquareWindow window;             ///< left column and top row (counted from the top), picture pixels
    float zoom = 1.0f;               ///< circle diameter as a fraction of the window side

    /// 0 while open, 1 after STOP (the dialog is accepted), -1 after the close command or
    /// Escape (rejected).
    int32_t result = 0;

    /// Handles a click on control `id` as the dialog does.
    void Click(int32_t id);
    void WriteZoomLabel();
    void WriteAutoLockLabel();
    void WritePositionLabels();
    void WriteClock();
    /// The keyboard: the arrows move the window (ten pixels with Shift), + and - change the
    /// zoom, Enter is STOP and Escape the close command. False for any other key.
    bool Key(int key, Qt::KeyboardModifiers modifiers);

    PositioningPane* pane = nullptr;
    QLabel* clockLabel = nullptr;       // 3200
    QLabel* autoLockLabel = nullptr;    // 2014
    QLabel* zoomLabel = nullptr;        // 2004
    QLabel* xLabel = nullptr;           // 2001
    QLabel* yLabel = nullptr;           // 2002
    QPushButton* stepButtons[3] = {};   // 2031..2033
    QPushButton* saveButton = nullptr;  // 2005

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void SwitchAutoLockOff();
    QToolButton* KeypadButton(int32_t id, const char* image);

    App& app_;
};

}  // namespace rr
