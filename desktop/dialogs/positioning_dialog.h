#pragma once
// Laying the square window over the fisheye circle and cutting the source square.

#include <cstdint>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

namespace rr {

struct App;

/// Positions picture `fileName` (slot 1..3 of the set) and cuts its N x N source square.
/// For the set's first picture it runs the circle detection, sizes the working images, and
/// shows the positioning dialog until STOP (result 1) or its close command (result 0); later
/// pictures are cut with the window chosen for the first. A blank or missing name returns 1
/// and changes nothing, except for the set's first picture, which must prepare the working
/// size: a first picture that is missing or cannot be decoded returns 0 (set abandoned).
int32_t PositionFisheye(App& app, const std::string& fileName, int32_t slot);

/// A value in the format "-####;+####": zero and positive values behind "-", negative ones
/// behind "+" without their own sign (35 -> "-35", -35 -> "+35", 0 -> "-0").
QString FishNumber(int32_t value);

class PositioningDialog;

/// The preview pane: the picture stretched to 640 x 480 pixels (480 x 640 in portrait mode),
/// the square window with its circle, dragged with the left mouse button.
class PositioningPane : public QFrame {
public:
    PositioningPane(App& app, PositioningDialog& dialog, QWidget* parent);
    /// s: picture pixels per preview pixel.
    float Scale() const;
    /// Top-left corner of the square in pane pixels; moves the window onto the detected centre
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
};

/// The dialog ` Correct positions of "fisheyes"`. Controls carry their identifiers as object
/// names ("415", "2001", ...).
class PositioningDialog : public QDialog {
public:
    PositioningDialog(App& app, QWidget* owner);

    /// 0 while open, 1 after STOP, -1 after the close command.
    int32_t result = 0;

    /// Handles a click on control `id` as the dialog does.
    void Click(int32_t id);
    void WriteZoomLabel();
    void WriteAutoLockLabel();
    void WritePositionLabels();
    void WriteClock();

    PositioningPane* pane = nullptr;
    QLabel* clockLabel = nullptr;     // 3200
    QLabel* autoLockLabel = nullptr;  // 2014
    QLabel* zoomLabel = nullptr;      // 2004
    QLabel* xLabel = nullptr;         // 2001
    QLabel* yLabel = nullptr;         // 2002
    QPushButton* stepButtons[3] = {}; // 2031..2033
    QPushButton* saveButton = nullptr;  // 2005

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void SwitchAutoLockOff();
    QToolButton* KeypadButton(int32_t id, const char* image);

    App& app_;
};

}  // namespace rr
