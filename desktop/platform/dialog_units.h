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

}  // namespace rr
