/*
 * Fills the engine's hook table with lambdas that carry its reports to the desktop: the main
 * window's progress label and bar, the tools panels' labels and trackbars, the views, and the
 * process priority. InstallEngineHooks first points the engine at the program's settings, then
 * adds the progress hooks, the panel hooks through InstallPanelHooks, and the view and priority
 * hooks. The progress hooks do nothing while there is no main window.
 */
#include "desktop/gui_hooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/priority.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

void InstallPanelHooks(App& app) {
    // Each lambda keeps this pointer, so app must outlive any call the engine makes through its
    // hooks.
    App* a = &app;
    EngineHooks& h = app.engine.hooks;
    h.distancesChanged = [a](float vert, float horz) { ShowDistances(*a, vert, horz); };
    h.stitchReady = [a](bool ready) { ShowStitchReady(*a, ready); };
    h.rotationReset = [a] { SetPanelLabel(*a, kLabelRotation, QStringLiteral("0.00")); };
    h.multiModeChanged = [a](bool multi) { ShowMultiMode(*a, multi); };
    h.brightnessChanged = [a](const int32_t(&values)[3]) { ShowBrightness(*a, values); };
    h.colourChanged = [a](int32_t red, int32_t green, int32_t blue) { ShowColour(*a, red, green, blue); };
    // Puts rotation and zoom back to their start text and recolours the multiplier labels for the
    // current step multiplier.
    h.valuesReset = [a] {
        SetPanelLabel(*a, kLabelRotation, QStringLiteral("0.00"));
        SetPanelLabel(*a, kLabelZoom, QStringLiteral("1.00"));
        RecolourMultipliers(*a);
    };
}

void InstallEngineHooks(App& app) {
    App* a = &app;
    EngineHooks& h = app.engine.hooks;
    app.engine.settings = &app.settings;
    h.progressLabel = [a](Rgb background, Rgb text, const std::string& caption) {
        if (a->mainWindow) a->mainWindow->SetProgressLabel(background, text, QString::fromStdString(caption));
    };
    // The progress bar label grows to 112 dialog units; it empties when a transform ends.
    h.progress = [a](double fractionDone) {
        // For example, a fraction of 0.5 gives nint(56.0), a width of 56; a fraction of 1.0 gives
        // the full 112.
        if (a->mainWindow) a->mainWindow->SetProgressWidth(nint(112.0 * fractionDone));
    };
    h.progressEnded = [a] {
        if (a->mainWindow) a->mainWindow->SetProgressWidth(0);
    };
    // Processing events here keeps the windows painted during long work on the main thread; the
    // busy cursor is brought up to date first.
    h.processPending = [a] {
        if (a->mainWindow) a->mainWindow->SyncBusyCursor();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    InstallPanelHooks(app);
    h.repaintViews = [a] { RepaintViews(*a); };
    h.showSelectedValues = [a] { ShowSelectedValues(*a); };
    h.buildViewerTables = [a] { BuildViewerTables(*a); };
    h.resetViewer = [a] { ResetViewer(*a); };
    h.stitchDone = [a] { StripStitchDone(*a); };
    // Only the stored zoom is set here; nothing is repainted.
    h.resetStripZoom = [a] { a->stripZoom = 1.0f; };
    h.setPriority = [](PriorityClass cls) { SetProcessPriority(cls); };
}

}  // namespace rr
