#pragma once
// Dialog units: places and sizes of dialogs and controls are given in units of the dialog
// font. One horizontal unit is a quarter of the font's average character width, one vertical
// unit an eighth of its height.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace rr {

/// The font the dialogs draw their text with (a small sans-serif face, 10 pixels); places and
/// sizes are in the classic 6 x 13 pixel base units (see dialog_units.cpp).
QFont DialogFont();
/// Makes DialogFont() the application's font, so that dialogs built afterwards use it.
void InstallDialogFont();

/// Horizontal dialog units to pixels (rounded to nearest).
int DluX(int units);
/// Vertical dialog units to pixels (rounded to nearest).
int DluY(int units);
/// Pixels to horizontal / vertical dialog units (rounded to nearest).
int PixelsToDluX(int pixels);
int PixelsToDluY(int pixels);

QPoint DluPoint(int x, int y);
QSize DluSize(int width, int height);
/// A control's rectangle (x, y, width, height in dialog units) in pixels.
QRect DluRect(int x, int y, int width, int height);
/// Places `w` at the rectangle given in dialog units (relative to its parent).
void PlaceDlu(QWidget* w, int x, int y, int width, int height);

/// The top-left of `owner`'s client area on screen: below its menu bar when it has one. The
/// screen's top-left corner without an owner.
QPoint ClientOrigin(const QWidget* owner);
/// Places the top-level window `w` with its frame (caption included) `offset` pixels from the
/// client area of `owner` (see ClientOrigin), then keeps the frame on screen.
void PlaceFrameFromClient(QWidget* w, const QWidget* owner, QPoint offset);
/// Places the top-level window `w` with its frame's top-left corner at `place` (screen
/// pixels), now and again once a window manager has put its frame around it.
void PlaceFrameAt(QWidget* w, QPoint place);
/// Moves the top-level window `w` so that its whole frame lies on its screen, where it fits.
void KeepFrameOnScreen(QWidget* w);

}  // namespace rr
