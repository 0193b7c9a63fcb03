#pragma once
// An open sample set in the desktop program's state, as Open leaves it: the decoded pictures
// and their square window kept, the Sorvis loaded and compiled, the views existing. And a
// catcher of the program's modal boxes and progress dialogs by object name.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <vector>

#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"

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

/// Watches for the message boxes named `boxName` (answered with OK, their text kept) and, when
/// `cancelProgress` names a progress dialog, presses its Cancel as soon as it shows.
class ModalCatcher {
public:
    explicit ModalCatcher(const char* boxName, const char* cancelProgress = nullptr) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, boxName, cancelProgress] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QLatin1String(boxName)) {
                    texts.push_back(box->text());
                    box->button(QMessageBox::Ok)->click();
                } else if (auto* p = qobject_cast<QProgressDialog*>(w);
                           p && cancelProgress && p->objectName() == QLatin1String(cancelProgress)) {
                    ++progressShown;
                    p->cancel();
                }
            }
        });
        timer_.start();
    }
    std::vector<QString> texts;
    int progressShown = 0;

private:
    QTimer timer_;
};

}  // namespace rr::testing
