#pragma once
// Small picture folders for the set dialog and positioning tests.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "desktop/dialogs/positioning_dialog.h"
#include "desktop/dialogs/set_dialog.h"

#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/platform/sound.h"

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

/// The set dialog while it shows (null when none does).
inline FisheyeSetDialog* VisibleSetDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "setDialog" && w->isVisible()) return static_cast<FisheyeSetDialog*>(w);
    return nullptr;
}

// Answers the dialogs of one Open: Open in the set dialog, then `positioning` on the
// positioning dialog (417 STOP or 0 for its close command), and OK on the message that the set
// cannot be opened, whose text goes to `message` when given. Stops after a few seconds, or once
// the returned flag is set.
inline std::shared_ptr<bool> AnswerOpen([[maybe_unused]] App& app, int32_t positioning,
                                        std::shared_ptr<QString> message = nullptr) {
    auto done = std::make_shared<bool>(false);
    auto tries = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    *step = [positioning, tries, done, step, message] {
        if (*done || ++*tries > 500) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* pd = qobject_cast<QDialog*>(w); pd && w->objectName() == "positioningDialog" && w->isVisible()) {
                auto* d = static_cast<PositioningDialog*>(pd);
                if (positioning == 0)
                    d->close();
                else
                    d->Click(positioning);
                QTimer::singleShot(10, *step);  // a message may follow
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && w->objectName() == "openError") {
                if (message) *message = box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::Ok)->click();
                QTimer::singleShot(10, *step);
                return;
            }
        }
        if (FisheyeSetDialog* sd = VisibleSetDialog()) QTest::mouseClick(sd->openButton, Qt::LeftButton);
        QTimer::singleShot(10, *step);
    };
    QTimer::singleShot(10, *step);
    return done;
}

}  // namespace rr::testing
