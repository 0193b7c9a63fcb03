/*
 * Connects the engine's callback hooks to the Qt shell. InstallEngineHooks points the engine at
 * the app's settings and fills each hook with a lambda that captures the App's address and
 * forwards to the main window, the tools panels or the viewer, so the App must outlive any hook
 * call. Progress comes either as a label width or as rows done of a total.
 */
#include "shell/gui/gui_hooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>

#include "shell/gui/app.h"
#include "shell/gui/main_window.h"
#include "shell/gui/tools_panel.h"
#include "views/gui/strip_window.h"
#include "views/gui/viewer_window.h"

namespace rr {
namespace {

// Progress bar label: the engine gives the label's width in dialog units.
void ShowProgress(App& app, int32_t widthDlu) {
    if (app.mainWindow) app.mainWindow->SetProgressWidth(widthDlu);
}

// ... or the rows done of the running transform: the bar is 112 units at the last row.
void ShowProgress(App& app, int32_t done, int32_t total) {
    // Maps the rows done onto 0..112 units, e.g. done 50 of total 101 gives 112 x 50 / 100 = 56,
    // and the last row (100) gives 112; a total of 0 or 1 gives 0 and avoids dividing by zero.
    const int32_t width = total > 1 ? static_cast<int32_t>(std::nearbyint(112.0f * done / (total - 1))) : 0;
    ShowProgress(app, width < 0 ? 0 : (width > 112 ? 112 : width));
}

}  // namespace

void InstallEngineHooks(App& app) {
    App* a = &app;
    EngineHooks& h = app.engine.hooks;
    app.engine.settings = &app.settings;
    h.progressLabel = [a](Rgb background, Rgb text, const std::string& caption) {
        if (a->mainWindow) a->mainWindow->SetProgressLabel(background, text, QString::fromStdString(caption));
    };
    // The generic lambda forwards one or two integers to whichever ShowProgress overload matches,
    // so one hook serves both the width and the row forms.
    h.progress = [a](auto... args) { ShowProgress(*a, args...); };
    h.processPending = [a] {
        if (a->mainWindow) a->mainWindow->SyncBusyCursor();
        // Runs pending Qt events so windows repaint during long engine work.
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
}

}  // namespace rr
