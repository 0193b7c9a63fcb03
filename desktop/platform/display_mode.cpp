#include "desktop/platform/display_mode.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace rr {

ScreenSize MeasureScreen() {
    ScreenSize s;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        s.width = size.width();
        s.height = size.height();
        s.depth = screen->depth();
    }
    return s;
}

void RequestDisplayMode(int width, int height) {
    // Only an X display can be switched this way; other platforms keep their mode.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const QString xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
    if (xrandr.isEmpty()) return;
    QProcess::startDetached(xrandr, {QStringLiteral("-s"), QStringLiteral("%1x%2").arg(width).arg(height)});
}

}  // namespace rr
