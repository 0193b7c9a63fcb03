#pragma once
// The options dialog: every user-editable field of the live settings record at once.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Plays CONFIG, fills the dialog from the live record and shows it modally; returns when it
/// closes ("Ok", "Cansel" or the close box). A lens projection chosen with "Ok" or "Save"
/// goes into the camera values, the open set compiled again with it (a camera step). Controls carry their identifiers as object
/// names ("3300", "610", ...).
void RunOptionsDialog(App& app);

/// A text box read as a number: leading blanks, an optional sign, digits with an optional
/// decimal point and exponent; a text that does not start with a number reads as 0.
double ReadLeadingNumber(const QString& text);
/// An X position box: float32, limited to -100..100, nearest integer with halves to even.
int32_t ReadXPosition(const QString& text);
/// The rotate angle box: float32 limited to -2..2 (degrees).
float ReadRotateAngle(const QString& text);
/// A distance box: float32 limited to 0.8..1.2.
float ReadDistance(const QString& text);
/// The " Lens" box (circle diameter as a fraction of the square's side): limited to the range
/// the circle detection accepts, 0.2..2.0.
inline constexpr float kLensMin = 0.2f, kLensMax = 2.0f;
float ReadLens(const QString& text);
/// The saved panorama's width box: "2N" (or empty, or no number) = 0, the engine's width;
/// "native" = kNativeRenderWidth; a number = that many pixels, made even, 16..65534.
int32_t ReadSaveWidth(const QString& text);
/// What the width box shows for a width ReadSaveWidth gave.
QString SaveWidthText(int32_t width);

}  // namespace rr
