#pragma once
// Small picture folders for the set dialog and positioning tests.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/gui/sound.h"
#include "shell/gui/app.h"
#include "shell/settings.h"

namespace rr::testing {

/// Writes a w x h JPEG: a dark background with a bright disc filling the height.
inline bool WriteDiscPicture(const QString& path, int w, int h, QColor disc = QColor(240, 220, 200)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(10, 10, 20));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    const int d = std::min(w, h) - 4;
    p.drawEllipse(QRect((w - d) / 2, (h - d) / 2, d, d));
    p.end();
    return img.save(path, "JPG", 95);
}

/// Writes bytes that no decoder accepts.
inline bool WriteJunk(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write("this is not a picture") > 0;
}

/// An App whose settings point at `dir` (also the program directory, for HV_ST.INI).
inline void PointAppAt(App& app, const QString& dir) {
    app.settings.programDir = dir.toStdString();
    app.settings.currentLoadDir = (dir + "/").toStdString();
    app.settings.live.fisheyeMode = 2;
    app.settings.live.autoLock = 0;
}

/// Records the names of the sounds started while it lives.
struct SoundLog {
    QStringList names;
    SoundLog() {
        SetSoundObserver([this](const QString& name, bool) {
            if (!name.isEmpty()) names << name;
        });
    }
    ~SoundLog() { SetSoundObserver(nullptr); }
};

}  // namespace rr::testing
