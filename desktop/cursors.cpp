#include "desktop/cursors.h"

#include <QHash>
#include <QPixmap>
#include <QString>

#include "desktop/app.h"

namespace rr {
namespace {

struct CursorSpec {
    const char* name;
    int hotX, hotY;  // the pixel of the picture that points
};

// Hot spots of the drawn pictures: the finger tip of the hands, the nib of the pens, the
// working corner of the eraser.
constexpr CursorSpec kCursors[] = {
    {"h_point", 9, 1}, {"h_point2", 9, 1}, {"edit", 1, 30},  {"edit1", 1, 30},
    {"edit2", 1, 30},  {"edit3", 1, 30},   {"clear", 2, 29},
};

QHash<QString, QCursor>& Table() {
    static QHash<QString, QCursor> table;
    return table;
}

}  // namespace

void LoadCursors() {
    if (!Table().isEmpty()) return;
    InitShellResources();
    for (const CursorSpec& c : kCursors) {
        const QPixmap pm(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(c.name)));
        Table().insert(QLatin1String(c.name), pm.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pm, c.hotX, c.hotY));
    }
}

const QCursor& ShellCursor(const char* name) {
    LoadCursors();
    static const QCursor arrow(Qt::ArrowCursor);
    auto it = Table().constFind(QString::fromLatin1(name).toLower());
    return it == Table().constEnd() ? arrow : *it;
}

}  // namespace rr
