#include "desktop/gui_hooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "desktop/platform/priority.h"
#include "desktop/app.h"
#include "desktop/windows/main_window.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {
void InstallEngineHooks(App& app) {
    App* a = &app;
    EngineHooks& h = app.engine.hooks;
    app.engine.settings = &app.settings;
    h.progressLabel = [a](Rgb background, Rgb text, const std::string& caption) {
        if (a->mainWindow) a->mainWindow->SetProgressLabel(background, text, QString::fromStdString(caption));
    };
    h.progress = [a](int32_t widthDlu) {
        if (a->mainWindow) a->mainWindow->SetProgressWidth(widthDlu);
    };
    h.processPending = [a] {
        if (a->mainWindow) a->mainWindow->SyncBusyCursor();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    h.panelLabel = [a](int32_t id, const std::string& text) { SetPanelLabel(*a, id, QString::fromStdString(text)); };
    h.panelSlider = [a](int32_t id, int32_t value) { SetPanelSlider(*a, id, value); };
    h.recolourMultipliers = [a] { RecolourMultipliers(*a); };
    h.repaintViews = [a] { RepaintViews(*a); };
    h.showSelectedValues = [a] { ShowSelectedValues(*a); };
    h.buildViewerTables = [a] { BuildViewerTables(*a); };
    h.resetViewer = [a] { ResetViewer(*a); };
    h.stitchDone = [a] { StripStitchDone(*a); };
    h.resetStripZoom = [a] { a->stripZoom = 1.0f; };
    h.setPriority = [](PriorityClass cls) { SetProcessPriority(cls); };
}

}  // namespace rr
