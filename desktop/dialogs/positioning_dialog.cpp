/*
 * Shows a set's first picture scaled into a fixed 640×480 pane (480×640 in portrait), with a
 * square window and a zoom circle drawn over it. The user moves the window and changes the
 * circle's zoom with keypad buttons, keys or a drag. PositioningDialog holds the state (window
 * shifts, zoom, result) and routes every button and key through Click. PositioningPane reads that
 * state when it paints and writes the position labels back through the dialog. With Auto Lock on,
 * the shifts are recomputed from the circle detection on each repaint, and a manual move or zoom
 * turns Auto Lock off. result stays 0 while the dialog is open, becomes 1 on STOP and -1 on Escape
 * or the close box.
 */
#include "desktop/dialogs/positioning_dialog.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include "core/fisheye/cutout.h"
#include "core/image/numerics.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/ids.h"
#include "desktop/picture_qimage.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/tooltips.h"

// Resources of a static library are registered by hand (outside any namespace).
static void InitPositioningResources() { Q_INIT_RESOURCE(positioning); }

namespace rr {
namespace {

const QColor kYellow(255, 255, 0);

// A sunken, centred label with its own text and background colours, named by its identifier so
// that tooltips and findChild can locate it through QString::number(id).
QLabel* ColourLabel(QWidget* parent, int32_t id, const QColor& text, const QColor& back) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::number(id));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    l->setPalette(p);
    return l;
}

// autoFillBackground must be on for the palette's Window colour to be painted at all.
void SetBack(QWidget* w, const QColor& back) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// fisheyeMode 1 counts as portrait: the pane turns to 480×640 and the square's side comes from the
// shown width.
bool Portrait(const App& app) { return app.settings.live.fisheyeMode == 1; }

}  // namespace

// The shown sign is the opposite of the value's: -5 reads "+5", 7 reads "-7" and 0 reads "-0". The
// negation goes through int64_t so the lowest int32_t value cannot overflow.
QString FishNumber(int32_t value) {
    if (value < 0) return QStringLiteral("+") + QString::number(-static_cast<int64_t>(value));
    return QStringLiteral("-") + QString::number(value);
}

// ---- preview pane --------------------------------------------------------------------------

PositioningPane::PositioningPane(App& app, PositioningDialog& dialog, QWidget* parent)
    : QFrame(parent), app_(app), dialog_(dialog) {
    setObjectName(QStringLiteral("pane"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    SetBack(this, QColor(0, 0, 0));
    setCursor(Qt::SizeAllCursor);
    // The picture keeps its own aspect: scaled by 1/Scale() along both axes and centred in the
    // drawing area, with black bands where it is narrower or shorter than the area.
    const PixelImage& picture = dialog_.shown;
    // An empty picture leaves stretched_ null, and paintEvent then draws only the square and
    // circle.
    if (picture.width > 0 && picture.height > 0) {
        const double s = Scale();
        const int w = std::max(1, static_cast<int>(std::lround(picture.width / s)));
        const int h = std::max(1, static_cast<int>(std::lround(picture.height / s)));
        const QSize area = Area();
        // For a 1920×1080 landscape picture, SquarePixels gives 360 and Scale gives 3. The picture
        // shrinks to 640×360 and origin_ becomes (0, 60), leaving 60-pixel black bands above and
        // below. The min() calls keep rounding from pushing the picture past the area.
        stretched_ = StretchedPicture(picture, std::min(w, area.width()), std::min(h, area.height()));
        origin_ = QPoint((area.width() - stretched_.width()) / 2, (area.height() - stretched_.height()) / 2);
    }
}

QSize PositioningPane::Area() const { return Portrait(app_) ? QSize(480, 640) : QSize(640, 480); }

// The square's side: the picture's height as stored (the shown width in portrait mode).
int32_t PositioningPane::Side() const {
    const PixelImage& shown = dialog_.shown;
    return Portrait(app_) ? shown.width : shown.height;
}

// The square is 480 pixels on the screen unless the picture's long side would then exceed
// the area's 640: then the long side fills 640 and the square is smaller in proportion.
int32_t PositioningPane::SquarePixels() const {
    const PixelImage& shown = dialog_.shown;
    const int64_t side = Side();
    const int64_t longSide = Portrait(app_) ? shown.height : shown.width;
    // 1440×1080: 640·1080 equals 480·1440, so the square stays 480 and Scale is 2.25. 1920×1080:
    // (691200 + 960) / 1920 = 360, rounded to nearest by the added half. Zero sizes fall back to
    // 480.
    if (side <= 0 || longSide <= 0 || 640 * side >= 480 * longSide) return 480;
    return static_cast<int32_t>(std::max<int64_t>(1, (640 * side + longSide / 2) / longSide));
}

// Picture pixels per pane pixel; 1 when the side is zero, so no division by zero follows.
float PositioningPane::Scale() const {
    const int32_t side = Side();
    return side > 0 ? static_cast<float>(side) / static_cast<float>(SquarePixels()) : 1.0f;
}

// Returns the square's top-left in pane pixels, relative to origin_. With Auto Lock on it also
// overwrites the dialog's shifts with the window WindowOnDetectedCentre gives, and calling it is
// how the window follows the detection. The detection's y counts from the picture's bottom, hence
// H - cy.
QPoint PositioningPane::SquareCorner() {
    const float s = Scale();
    if (app_.settings.live.autoLock == 1) {
        const int32_t H = dialog_.shown.height;
        const SquareWindow w = WindowOnDetectedCentre(dialog_.detected.cx, dialog_.detected.cy, H, Side());
        dialog_.window.shiftX = w.shiftX;
        dialog_.window.shiftY = w.shiftY;
        const double half = SquarePixels() / 2.0;
        return QPoint(nint(double(dialog_.detected.cx) / double(s) - half),
                      nint(double(H - dialog_.detected.cy) / double(s) - half));
    }
    // Without Auto Lock the shifts are the corner itself in picture pixels, divided down to pane
    // pixels.
    return QPoint(nintf(static_cast<float>(dialog_.window.shiftX) / s),
                  nintf(static_cast<float>(dialog_.window.shiftY) / s));
}

bool PositioningPane::event(QEvent* e) {
    // The pane keeps the four-way move pointer whatever it receives.
    if (cursor().shape() != Qt::SizeAllCursor) setCursor(Qt::SizeAllCursor);
    return QFrame::event(e);
}

void PositioningPane::mouseMoveEvent(QMouseEvent* event) {
    // Only a plain left-button drag moves the window; any other button or a held modifier is
    // ignored.
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
    const QPoint at = event->position().toPoint() - contentsRect().topLeft() - origin_;
    const float s = Scale();
    const float half = static_cast<float>(SquarePixels()) / 2.0f;
    // The pointer becomes the square's centre: at x = 300 with a 360 square and Scale 3, shiftX =
    // (300 - 180)·3 = 360. Auto Lock is not switched off here, so while it is on, the next paint
    // replaces these shifts with the detection's.
    dialog_.window.shiftX = nintf((static_cast<float>(at.x()) - half) * s);
    dialog_.window.shiftY = nintf((static_cast<float>(at.y()) - half) * s);
    update();
}

void PositioningPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Drawing happens in contents coordinates, clipped to the contents, so the frame's border is
    // never painted over.
    painter.translate(contentsRect().topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), contentsRect().size()));
    if (!stretched_.isNull()) painter.drawImage(origin_, stretched_);
    painter.translate(origin_);  // the square and its circle in picture-aligned pixels

    const QPoint corner = SquareCorner();
    const int32_t p = corner.x(), q = corner.y();
    const int32_t side = SquarePixels(), half = side / 2;
    const float zoom = dialog_.zoom;
    const float diameter = static_cast<float>(side) * zoom;
    // The circle of diameter side·zoom is centred on the square. With side 480 and zoom 1.05 the
    // diameter is 504, f = -24 and m = -12, so the circle spills 12 pixels past each edge; with
    // zoom 0.9, m = 24 and the circle sits inside.
    const int32_t f = nintf(static_cast<float>(side) - diameter);
    const int32_t m = static_cast<int32_t>(std::floor(f / 2.0));
    const int32_t right = nintf(static_cast<float>(p + m) + diameter);
    const int32_t bottom = nintf(static_cast<float>(q + m) + diameter);
    const QRect box(QPoint(p + m, q + m), QPoint(right - 1, bottom - 1));

    // Opaque mode fills the gaps of the dash-dot green circle with dark green; the solid blue
    // circle one pixel further out outlines it.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(0, 100, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 255, 0), 1, Qt::DashDotLine));
    painter.drawEllipse(box);
    painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::SolidLine));
    painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
    painter.setBackgroundMode(Qt::TransparentMode);

    // One-pixel grey frame from (p - 1, q - 1) to (p + side, q + side), then the cross lines.
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawRect(p - 1, q - 1, side, side);
    painter.drawLine(p + half, q, p + half, q + side - 1);
    painter.drawLine(p, q + half, p + side - 1, q + half);

    // The labels are rewritten on every paint, because SquareCorner and a drag change the shifts
    // without going through Click.
    dialog_.WritePositionLabels();
}

// ---- the dialog ------------------------------------------------------------------------------

QToolButton* PositioningDialog::KeypadButton(int32_t id, const char* image) {
    // Each keypad button takes its icon from the positioning resources under its image name and
    // passes its identifier to Click.
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setIcon(QIcon(QStringLiteral(":/positioning/") + QLatin1String(image)));
    connect(b, &QToolButton::clicked, this, [this, id] { Click(id); });
    return b;
}

PositioningDialog::PositioningDialog(App& app, const PixelImage& shownPicture, const CircleDetection& detection,
                                     QWidget* owner)
    : QDialog(owner), shown(shownPicture), detected(detection), app_(app) {
    // Registers the resource file before any icon is loaded from ":/positioning/".
    InitPositioningResources();
    setObjectName(QStringLiteral("positioningDialog"));
    setWindowTitle(QStringLiteral(" Correct positions of \"fisheyes\""));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));
    setFont(DialogFont());
    SetBack(this, QColor(180, 180, 160));

    const bool portrait = Portrait(app_);
    const int dw = portrait ? 408 : 508, dh = portrait ? 437 : 335;
    const int pw = portrait ? 320 : 426, ph = portrait ? 394 : 295;
    setFixedSize(DluSize(dw, dh));

    pane = new PositioningPane(app_, *this, this);
    // The pane holds at least the drawing (640 x 480 or 480 x 640 pixels) inside its border.
    QRect paneRect = DluRect(4, 4, pw, ph);
    // 642×482 is the 640×480 drawing plus the one-pixel Box border on each side.
    paneRect.setSize(paneRect.size().expandedTo(portrait ? QSize(482, 642) : QSize(642, 482)));
    pane->setGeometry(paneRect);
    // The right column needs 78 dialog units and the labels below need 38. When the enlarged pane
    // leaves less room, the fixed size grows instead of cutting the controls off.
    if (paneRect.right() + DluX(78) > width() || paneRect.bottom() + DluY(38) > height())
        setFixedSize(std::max(width(), paneRect.right() + DluX(78)), std::max(height(), paneRect.bottom() + DluY(38)));

    // The column on the right, on a blue panel.
    const int colX = paneRect.right() + 1 + DluX(4);
    const int colW = width() - colX - DluX(4);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("column"));
    SetBack(panel, QColor(0, 128, 197));
    panel->setGeometry(colX, paneRect.top(), colW, height() - paneRect.top() - DluY(4));
    const int inX = colX + DluX(4), inW = colW - DluX(8);
    int y = paneRect.top() + DluY(6);
    // row places a widget across the column at the running y, then moves y down by its height plus
    // a 4-unit gap, so the order of the row calls is the order on screen.
    auto row = [&](QWidget* w, int hDlu) {
        w->setGeometry(inX, y, inW, DluY(hDlu));
        y += DluY(hDlu + 4);
    };

    clockLabel = ColourLabel(this, kPosClock, QColor(0, 255, 0), QColor(0, 0, 127));
    row(clockLabel, 12);
    autoLockLabel = ColourLabel(this, kPosAutoLockLabel, kYellow, QColor(255, 0, 0));
    row(autoLockLabel, 12);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // The three checkable step buttons are exclusive. Their identifiers are kPosZoomStep1 + k, and
    // Click's step mapping relies on them being consecutive.
    for (int32_t k = 0; k < 3; ++k) {
        auto* b = new QPushButton(QStringLiteral("zoom+ 1x") + QString::number(k + 1), this);
        b->setObjectName(QString::number(kPosZoomStep1 + k));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: rgb(255,255,0); background: rgb(0,0,255);"
                           " border: 2px outset rgb(96,96,255); }"
                           "QPushButton:checked { border: 2px inset rgb(0,0,128);"
                           " background: rgb(0,0,170); }"));
        group->addButton(b);
        row(b, 12);
        stepButtons[k] = b;
        connect(b, &QPushButton::clicked, this, [this, k] { Click(kPosZoomStep1 + k); });
    }
    zoomLabel = ColourLabel(this, kPosZoomLabel, kYellow, QColor(20, 50, 120));
    row(zoomLabel, 12);

    // Keypad: (DLEFT, UP, DRIGHT), (LEFT, STOP, RIGHT), (CENTER, DOWN, BRIT).
    const struct {
        int32_t id;
        const char* image;
    } keys[9] = {{kPosZoomLess, "DLEFT"}, {kPosUp, "UP"},     {kPosZoomMore, "DRIGHT"},
                 {kPosLeft, "LEFT"},      {kPosStop, "STOP"}, {kPosRight, "RIGHT"},
                 {kPosCentre, "CENTER"},  {kPosDown, "DOWN"}, {kPosAutoLock, "BRIT"}};
    // Keys are square, no wider than a third of the column and no taller than 22 units, and the
    // 3×3 block is centred horizontally.
    const int key = std::min(inW / 3, DluY(22));
    const int keyX = inX + (inW - 3 * key) / 2;
    for (int i = 0; i < 9; ++i) {
        QToolButton* b = KeypadButton(keys[i].id, keys[i].image);
        b->setGeometry(keyX + (i % 3) * key, y + (i / 3) * key, key, key);
        b->setIconSize(QSize(key - 6, key - 6));
    }

    // Below the pane: the two position labels in an etched frame, and "save".
    const int belowY = paneRect.bottom() + 1 + DluY(5);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(QRect(QPoint(paneRect.left(), belowY), DluSize(200, 26)));
    xLabel = ColourLabel(this, kPosXLabel, kYellow, QColor(0, 0, 255));
    xLabel->setGeometry(QRect(QPoint(paneRect.left() + DluX(4), belowY + DluY(6)), DluSize(92, 14)));
    yLabel = ColourLabel(this, kPosYLabel, kYellow, QColor(0, 0, 255));
    yLabel->setGeometry(QRect(QPoint(paneRect.left() + DluX(104), belowY + DluY(6)), DluSize(92, 14)));
    saveButton = new QPushButton(QStringLiteral("save"), this);
    saveButton->setObjectName(QString::number(kPosSave));
    saveButton->setAutoDefault(false);
    saveButton->setGeometry(QRect(QPoint(paneRect.left() + DluX(210), belowY + DluY(6)), DluSize(50, 14)));
    connect(saveButton, &QPushButton::clicked, this, [this] { Click(kPosSave); });

    // The keyboard reaches the dialog whichever of its controls has the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Only children that already exist get the filter, so it has to be installed after every
    // control is made.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // Tooltips are matched to controls by the identifier stored in each object name.
    InstallTooltips(app_, this, PositioningTooltips(),
                    [this](int32_t id) { return findChild<QWidget*>(QString::number(id)); });

    // Opening: the window and zoom start from the saved values; Auto Lock takes the detection.
    SettingsRecord& live = app_.settings.live;
    window.shiftX = live.savedShiftX;
    window.shiftY = live.savedShiftY;
    zoom = live.savedZoom;
    if (live.autoLock == 1) {
        zoom = detected.zoom;
        live.savedZoom = detected.zoom;
        pane->SquareCorner();  // the window follows the detection from the start
    }
    // A zoomStep outside 1..3 checks the first button but leaves app_.zoomStep unchanged, and
    // Click still multiplies by that raw value.
    const int32_t step = app_.zoomStep >= 1 && app_.zoomStep <= 3 ? app_.zoomStep : 1;
    stepButtons[step - 1]->setChecked(true);
    WriteZoomLabel();
    WriteAutoLockLabel();
    WritePositionLabels();
    WriteClock();
    // The clock label shows the time of day while the dialog is open.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [this] { WriteClock(); });
    clock->start(1000);
}

void PositioningDialog::WriteZoomLabel() {
    // Three decimals are enough to show the smallest change, one step of 0.001.
    zoomLabel->setText(QStringLiteral("zoom=") + QString::number(static_cast<double>(zoom), 'f', 3));
}

void PositioningDialog::WriteAutoLockLabel() {
    const bool on = app_.settings.live.autoLock == 1;
    autoLockLabel->setText(QStringLiteral("Auto Lock=") + (on ? QStringLiteral("On") : QStringLiteral("Off")));
    QPalette p = autoLockLabel->palette();
    p.setColor(QPalette::Window, on ? QColor(255, 0, 0) : QColor(120, 50, 20));
    autoLockLabel->setPalette(p);
}

void PositioningDialog::WritePositionLabels() {
    const bool portrait = Portrait(app_);
    // Landscape offsets X by 240 and portrait offsets Y, before FishNumber flips the sign: a
    // landscape shiftX of 250 gives 10, shown as "X fish =-10".
    xLabel->setText(QStringLiteral("X fish =") + FishNumber(portrait ? window.shiftX : window.shiftX - 240));
    yLabel->setText(QStringLiteral("Y fish =") + FishNumber(portrait ? window.shiftY - 240 : window.shiftY));
}

void PositioningDialog::WriteClock() { clockLabel->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); }

// Does nothing unless Auto Lock is on, then puts zoom back to savedZoom. For a zoom key, savedZoom
// already holds the new zoom, so that zoom survives; an arrow key drops back to the saved zoom.
void PositioningDialog::SwitchAutoLockOff() {
    if (app_.settings.live.autoLock != 1) return;
    app_.settings.live.autoLock = 0;
    WriteAutoLockLabel();
    zoom = app_.settings.live.savedZoom;
}

void PositioningDialog::Click(int32_t id) {
    SettingsRecord& live = app_.settings.live;
    // Each zoom press changes zoom by 0.001 times the chosen step: with step 3, 1.000 becomes
    // 1.003.
    const float step = 0.001f * static_cast<float>(app_.zoomStep);
    bool moved = false;  // LEFT, RIGHT, UP, DOWN, DLEFT, DRIGHT
    switch (id) {
        case kPosLeft:
            window.shiftX -= 1;
            moved = true;
            break;
        case kPosRight:
            window.shiftX += 1;
            moved = true;
            break;
        case kPosUp:
            window.shiftY -= 1;
            moved = true;
            break;
        case kPosDown:
            window.shiftY += 1;
            moved = true;
            break;
        case kPosZoomLess:
        case kPosZoomMore:
            zoom = id == kPosZoomLess ? zoom - step : zoom + step;
            // Zoom changes go into the live record at once; the settings file is written only by
            // "save".
            live.savedZoom = zoom;
            moved = true;
            break;
        case kPosCentre:
            // Restores the saved shifts and zoom but leaves Auto Lock as it is. If Auto Lock is
            // on, the redraw below replaces the shifts with the detection's.
            PlaySound(app_, "mouse");
            window.shiftX = live.savedShiftX;
            window.shiftY = live.savedShiftY;
            zoom = live.savedZoom;
            WriteZoomLabel();
            break;
        case kPosAutoLock:
            // Switching on takes the detected zoom and also stores it as savedZoom; switching off
            // restores savedZoom.
            live.autoLock = live.autoLock == 1 ? 0 : 1;
            if (live.autoLock == 1) {
                zoom = detected.zoom;
                live.savedZoom = detected.zoom;
            } else {
                zoom = live.savedZoom;
            }
            WriteAutoLockLabel();
            WriteZoomLabel();
            break;
        case kPosZoomStep1:
        case kPosZoomStep2:
        // Maps the three consecutive identifiers to steps 1, 2 and 3.
        case kPosZoomStep3: app_.zoomStep = id - (kPosZoomStep1 - 1); break;
        case kPosSave:
            PlaySound(app_, "mouse");
            live.savedShiftX = window.shiftX;
            live.savedShiftY = window.shiftY;
            live.savedZoom = zoom;
            // Copies the window and zoom into the live record, then writes the settings file.
            WriteSettingsFileOrTell(app_.settings, this);
            break;
        case kPosStop:
            PlaySound(app_, "load");
            // result 1 marks STOP. After this, eventFilter stops handling keys and reject does
            // nothing.
            result = 1;
            accept();
            break;
        // An unknown identifier changes nothing and skips the redraw below.
        default: return;
    }
    if (moved) {
        SwitchAutoLockOff();
        WriteZoomLabel();
    }
    unsetCursor();
    // Save, STOP and the step buttons change nothing that is drawn, so only the other cases
    // redraw. With Auto Lock on, SquareCorner first moves the shifts to the detection so the
    // labels show them.
    if (id != kPosSave && id != kPosStop && (id < kPosZoomStep1 || id > kPosZoomStep3)) {
        if (live.autoLock == 1) pane->SquareCorner();
        WritePositionLabels();
        pane->update();
    }
}

bool PositioningDialog::Key(int key, Qt::KeyboardModifiers modifiers) {
    int32_t id = 0;
    switch (key) {
        case Qt::Key_Left: id = kPosLeft; break;
        case Qt::Key_Right: id = kPosRight; break;
        case Qt::Key_Up: id = kPosUp; break;
        case Qt::Key_Down: id = kPosDown; break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: id = kPosZoomMore; break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: id = kPosZoomLess; break;
        // Enter acts as STOP; no push button here is an auto-default that Enter could trigger
        // instead.
        case Qt::Key_Return:
        case Qt::Key_Enter: id = kPosStop; break;
        case Qt::Key_Escape: reject(); return true;
        default: return false;
    }
    // Shift moves the window ten pixels at once; the zoom and STOP take it as one press.
    const bool arrow = id == kPosLeft || id == kPosRight || id == kPosUp || id == kPosDown;
    // Shift+Left calls Click ten times, moving the window 10 picture pixels and redrawing after
    // each call.
    const int times = arrow && (modifiers & Qt::ShiftModifier) ? 10 : 1;
    for (int k = 0; k < times; ++k) Click(id);
    return true;
}

void PositioningDialog::keyPressEvent(QKeyEvent* event) {
    if (!Key(event->key(), event->modifiers())) QDialog::keyPressEvent(event);
}

bool PositioningDialog::eventFilter(QObject* watched, QEvent* event) {
    // A key pressed in any filtered child goes through Key first. Once result is set, keys pass on
    // to Qt's normal handling.
    if (event->type() == QEvent::KeyPress && result == 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (Key(key->key(), key->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PositioningDialog::closeEvent(QCloseEvent* event) {
    PlaySound(app_, "mouse");
    // The close box ends the dialog through done rather than reject, so the mouse sound plays
    // once.
    result = -1;
    done(QDialog::Rejected);
    event->accept();
}

// Escape cancels as the close command does.
void PositioningDialog::reject() {
    // Once STOP or the close box has set result, a later reject is ignored: no sound plays and
    // result keeps its value.
    if (result != 0) return;
    PlaySound(app_, "mouse");
    result = -1;
    QDialog::reject();
}

}  // namespace rr
