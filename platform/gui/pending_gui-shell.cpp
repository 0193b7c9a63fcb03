// PLACEHOLDERS until the platform layer and cursors land on main (owner: gui-shell).
#include <QCursor>
#include <QWidget>

#include "platform/gui/dialog_units.h"
#include "shell/gui/cursors.h"

namespace rr {

// A default-constructed QFont, which takes the application's default font.
QFont DialogFont() { return QFont(); }
void InstallDialogFont() {}
// Fixed base units of 6 x 13 pixels with integer division: DluX(10) = 60 / 4 = 15 and DluY(10) =
// 130 / 8 = 16.
int DluX(int units) { return units * 6 / 4; }
int DluY(int units) { return units * 13 / 8; }
int PixelsToDluX(int pixels) { return pixels * 4 / 6; }
int PixelsToDluY(int pixels) { return pixels * 8 / 13; }
QPoint DluPoint(int x, int y) { return {DluX(x), DluY(y)}; }
QSize DluSize(int w, int h) { return {DluX(w), DluY(h)}; }
// The origin and the size are each scaled and truncated on their own.
QRect DluRect(int x, int y, int w, int h) { return {DluPoint(x, y), DluSize(w, h)}; }
void PlaceDlu(QWidget* w, int x, int y, int width, int height) { w->setGeometry(DluRect(x, y, width, height)); }
void LoadCursors() {}
// Any name gives the same arrow cursor; the function-local static keeps the returned reference
// valid after the call.
const QCursor& ShellCursor(const char*) {
    static const QCursor arrow(Qt::ArrowCursor);
    return arrow;
}

}  // namespace rr
