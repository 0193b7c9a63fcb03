#pragma once
// A started-up main window on the offscreen platform, without the splash, and a recorder of
// the sounds the program starts.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "desktop/app.h"
#include "desktop/platform/sound.h"
#include "desktop/startup.h"
#include "desktop/windows/main_window.h"

namespace rr::testing {

struct ShellFixture {
    QTemporaryDir dir;
    std::unique_ptr<App> app = std::make_unique<App>();
    std::unique_ptr<MainWindow> window;
    QStringList sounds;  // every sound started, in order ("" = stopped)

    ShellFixture() {
        InitShellResources();
        SetSoundObserver([this](const QString& name, bool) { sounds << name; });
        PrepareStart(*app, dir.path().toStdString());
        window.reset(BuildMainWindow(*app));
        // Documents and programs are looked for in the scratch folder, which has none.
        app->settings.programDir = dir.path().toStdString();
        app->executableDir = dir.path();
        window->show();
    }
    ~ShellFixture() {
        SetSoundObserver(nullptr);
        window.reset();
    }
};

/// Answers the next message box of that object name with `button`; records that it showed.
inline void AnswerNextBox(const char* objectName, QMessageBox::StandardButton button, bool* shown = nullptr) {
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == QLatin1String(objectName)) {
                if (shown) *shown = true;
                box->button(button)->click();
                return;
            }
        }
    });
}

}  // namespace rr::testing
