#pragma once
// An open sample set in the desktop program's state, as Open leaves it: the decoded pictures
// and their square window kept, the Sorvis loaded and compiled, the views existing. And a
// catcher of the program's modal boxes by object name, which also stops the running operation as
// a person does.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <vector>

#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/windows/main_window.h"

namespace rr::testing {

/// Opens the sample set of pictures `width` x `height` shot with `shots` into `app`.
inline void OpenSampleSet(App& app, const SampleShot shots[3], int32_t width = 300, int32_t height = 240) {
    const SampleLens lens = MakeSampleLens(width, height);
    app.settings.live = SampleSettings(lens, app.settings.live);
    app.engine.seamIndex = app.settings.live.seamIndex;
    for (int k = 0; k < 3; ++k) RenderSamplePicture(lens, k, shots[k], app.setPictures[size_t(k)].image);
    SquareFrame& f = app.setFrame;
    f.N = lens.side;
    f.fisheyeMode = app.settings.live.fisheyeMode;
    f.shiftX = app.settings.live.savedShiftX;
    f.shiftY = app.settings.live.savedShiftY;
    f.storedWidth = width;
    f.storedHeight = height;
    LoadSampleSet(app.engine, app.settings, lens, shots);
    CompileLoadedSet(app.engine, app.settings);
    app.engine.busy = 0;
    app.engine.viewsExist = 1;
    EnableLoadedCommands(app);
}

/// The panorama's words from row 2 up (without the spare rows): rows 0 and 1 keep whatever a
/// placement at row 0 left there, as after moving a Sorvi down and up again by hand.
inline std::vector<uint32_t> PanoramaWords(const Engine& e) {
    return std::vector<uint32_t>(e.panorama.pixels.begin() + 2 * size_t(e.W),
                                 e.panorama.pixels.begin() + size_t(e.W) * size_t(e.H));
}

/// How a person stops the running operation.
enum class StopBy { Nothing, CancelButton, EscKey };

/// The Cancel button of the main window's progress bar while it shows (null otherwise).
inline QToolButton* ShownCancelButton() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = w->findChild<QToolButton*>(QLatin1String(kCancelButtonName)); b && b->isVisible()) return b;
    return nullptr;
}

/// Watches for the message boxes named `boxName` (answered with OK, their text kept) and, as
/// soon as the progress bar's Cancel button shows, stops the operation `stop` says how: a click
/// on that button, or Esc pressed in whichever window has the focus.
class ModalCatcher {
public:
    explicit ModalCatcher(const char* boxName, StopBy stop = StopBy::Nothing) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, boxName, stop] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QLatin1String(boxName)) {
                    texts.push_back(box->text());
                    box->button(QMessageBox::Ok)->click();
                }
            }
            QToolButton* cancel = ShownCancelButton();
            if (stop == StopBy::Nothing || cancel == nullptr || stopped > 0) return;
            ++stopped;
            if (stop == StopBy::CancelButton) {
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : cancel->window(), Qt::Key_Escape);
            }
        });
        timer_.start();
    }
    std::vector<QString> texts;
    int stopped = 0;  ///< how often the operation was stopped

private:
    QTimer timer_;
};

}  // namespace rr::testing
