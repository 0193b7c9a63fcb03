// What the tools panels' controls do: commands, trackbars, lists, and the deferred
// recompilation of the automatic compile mode. The engine does the work; this file only
// changes the shared values, picks the engine step and keeps the three panels in step.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QSlider>

#include "core/engine/engine.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "core/engine/colour.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/engine/transform.h"
#include "core/settings/settings.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

// The hourglass while a step runs.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// Gives a window of the table the focus, showing it normally first when asked.
void FocusWindow(App& app, int32_t index, bool showNormal) {
    QWidget* w = app.windows[index].window;
    if (!w) return;
    if (showNormal) w->showNormal();
    w->activateWindow();
    w->setFocus();
}

// The shared value a trackbar adjusts.
int32_t* TrackbarValue(Engine& e, int32_t id) {
    switch (id) {
        case 599: return &e.brightness[0];
        case 600: return &e.brightness[1];
        case 601: return &e.brightness[2];
        case 490: return &e.colourRed;
        case 491: return &e.colourGreen;
        case 492: return &e.colourBlue;
        default: return nullptr;
    }
}

// Moves Sorvi 2 or 3 sideways by `dx`; in multi mode the other one moves along.
void MoveSideways(Engine& e, int32_t dx) {
    if (e.selected == kSelectSorvi2) {
        e.X2 += dx;
        if (e.multiMode == 1) e.X3 += dx;
    } else if (e.selected == kSelectSorvi3) {
        e.X3 += dx;
        if (e.multiMode == 1) e.X2 += dx;
    }
}

void MoveUpDown(Engine& e, int32_t dy) {
    if (e.selected == kSelectSorvi2) e.Y2 += dy;
    if (e.selected == kSelectSorvi3) e.Y3 += dy;
}

// A distance step: the change is computed wider and stored as float32.
void StepDistance(App& app, float& distance, double delta) {
    Hourglass wait;
    app.engine.pendingKind = 60;
    DeferredRecompile(app);
    distance = float(double(distance) + delta);
    AcceptDistances(app.engine);
}

void SetPenList(App& app, int32_t id, int32_t row) {
    for (int32_t i = 1; i <= 3; ++i)
        if (ToolsPanel* p = app.windows[i].toolsPanel)
            if (QComboBox* c = p->Combo(id)) c->setCurrentIndex(row);
}

}  // namespace

void DeferredRecompile(App& app) {
    Engine& e = app.engine;
    const int32_t remembered = e.selected;
    if (app.settings.live.compileMode == 2 || e.pendingKind == e.lastKind) return;
    switch (e.lastKind) {
        case 10:
            FixBrightness(e);
            e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
            SyncBrightnessTrackbars(app);
            PlaySound(app, "auto");
            break;
        case 12:
        case 13:
        case 14:
            e.selected = e.lastKind - 10;  // 12 -> code 2 (Sorvi 1), 13 -> 3, 14 -> 4
            PlaySound(app, "auto");
            FixRotation(e);
            break;
        case 60:
            PlaySound(app, "auto");
            RunStitching(e);
            break;
        default:
            break;
    }
    e.lastKind = e.pendingKind;
    e.pendingKind = 0;
    AssemblePanorama(e);
    e.selected = remembered;
}

void PanelCommand(App& app, int32_t index, int32_t id) {
    Engine& e = app.engine;
    if (e.busy != 0 || e.viewsExist == 0) return;
    const int32_t step = app.stepMultiplier;
    const bool strip = index == kStripWindow, viewer = index == kViewerWindow;
    switch (id) {
        case 551:
        case 552:
        case 553:
            app.stepMultiplier = id == 551 ? 1 : id == 552 ? 3 : 5;
            PlaySound(app, "mouse");
            RecolourMultipliers(app);
            RepaintPanel(app, index);
            break;
        case 424:
        case 425:
        case 427: {
            const int32_t k = id == 424 ? 1 : id == 425 ? 2 : 3;
            PlaySound(app, "put");
            e.selected = k + 1;
            AssemblePanorama(e);
            ScrollToSelectedSorvi(app);
            FocusWindow(app, kStripWindow, false);
            if (QWidget* w = app.windows[kStripWindow].window)
                w->setWindowTitle(QStringLiteral("Sorvi ") + QStringLiteral("area") + QStringLiteral(" #%1").arg(k));
            break;
        }
        case 415:
        case 416:
            if (strip) {
                Hourglass wait;
                MoveSideways(e, id == 415 ? -step : step);
                AssemblePanorama(e);
            } else if (viewer) {
                SetViewerMotion(app, id == 415 ? 37 : 39);
                FocusWindow(app, kViewerWindow, false);
            }
            break;
        case 413:
        case 414:
            if (strip) {
                Hourglass wait;
                MoveUpDown(e, id == 413 ? step : -step);
                AssemblePanorama(e);
            } else if (viewer) {
                SetViewerMotion(app, id == 413 ? 38 : 40);
                FocusWindow(app, kViewerWindow, false);
            }
            break;
        case 411:
        case 412:
            if (strip) {
                app.stripZoom = float(double(app.stripZoom) + (id == 411 ? 1 : -1) * step * 0.1);
                UpdateStripRanges(app, false);
            } else if (viewer) {
                SetViewerMotion(app, id == 411 ? 17 : 16);
            }
            break;
        case 417:
            if (viewer) {
                StopViewerMotion(app);
                FocusWindow(app, kViewerWindow, false);
            }
            break;
        case 3013:
        case 3014: {
            Hourglass wait;
            const int32_t k = e.selected - 2;
            if (k < 0 || k > 2) break;
            // A pending fix of another kind runs first, so that it cannot swallow this step
            // (a fixed rotation resets every rotation to 0).
            e.pendingKind = 10 + e.selected;
            DeferredRecompile(app);
            e.rotation[k] = float(double(e.rotation[k]) + (id == 3013 ? 1 : -1) * step * 0.1);
            PreviewRotation(e);
            break;
        }
        case 3015:
            ShowSelectedValues(app, index);
            FocusWindow(app, kStripWindow, true);
            break;
        case 3016:
            FocusWindow(app, kViewerWindow, true);
            break;
        case 432:
            DeferredRecompile(app);
            FixRotation(e);
            e.pendingKind = 0;
            break;
        case 602: {
            Hourglass wait;
            FitStripZoom(app);
            break;
        }
        case 596:
            PlaySound(app, "mouse");
            e.multiMode = 1 - e.multiMode;
            SetPanelLabel(app, 596, e.multiMode == 1 ? QStringLiteral("multi") : QStringLiteral("single"));
            break;
        case 603:
            PlaySound(app, "mouse");
            e.morphMode = 1 - e.morphMode;
            SetPanelLabel(app, 603, e.morphMode == 1 ? QStringLiteral("morph ON") : QStringLiteral("morph OFF"));
            RepaintPanel(app, kStripWindow);
            AssemblePanorama(e);
            break;
        case 578:
        case 579:
            StepDistance(app, e.distHorz, (id == 578 ? 1 : -1) * step * 0.005);
            break;
        case 581:
        case 580:
            StepDistance(app, e.distVert, (id == 581 ? 1 : -1) * step * 0.005);
            break;
        case 582:
            RunStitching(e);
            e.pendingKind = 0;
            break;
        case 4007: {
            Hourglass wait;
            PlaySound(app, "ok");
            e.pendingKind = 60;
            DeferredRecompile(app);
            AcceptDistances(e);
            break;
        }
        case 464:
            PlaySound(app, "ok");
            CapturePlacement(app.settings, e);
            app.settings.live.distanceHorz = e.distHorz;
            app.settings.live.distanceVert = e.distVert;
            RefreshCheckMarks(app);
            WriteSettingsFileOrTell(app.settings, app.windows[kMainWindow].window);
            break;
        case 428: {
            PlaySound(app, "ok");
            Hourglass wait;
            Normalize(e, 1);
            break;
        }
        case 5089: {
            PlaySound(app, "mouse");
            Hourglass wait;
            Normalize(e, 0);
            break;
        }
        case 598: {
            PlaySound(app, "ok");
            Hourglass wait;
            FixBrightness(e);
            e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
            SyncBrightnessTrackbars(app);
            break;
        }
        case 5181:
        case 5182:
        case 5183:
            e.brightness[id - 5181] = 127;
            PreviewBrightness(e, id - 5180);
            break;
        case 3231:
        case 3232:
        case 3233:
            *TrackbarValue(e, 490 + (id - 3231)) = 127;
            SetPanelSlider(app, 490 + (id - 3231), 127);
            AssemblePanorama(e);
            break;
        case 4008: {
            Hourglass wait;
            e.clearLogic = 1 - e.clearLogic;
            if (e.clearLogic == 1) {
                SetPanelLabel(app, 4008, QStringLiteral("ON"));
                PlaySound(app, "manual");
            } else {
                SetPanelLabel(app, 4008, QStringLiteral("OFF"));
                PlaySound(app, "mouse");
            }
            RepaintPanel(app, kStripWindow);
            break;
        }
        case 3030:
        case 3022:
        case 3023:
        case 3024:
        case 3025:
            e.penKind = id == 3030 ? 0 : id - 3021;
            break;
        case 3027:
            ClearMask(e);
            break;
        default:
            break;
    }
}

void PanelTrackbar(App& app, int32_t index, int32_t id, TrackbarCode code, int32_t position) {
    (void)index;
    Engine& e = app.engine;
    if (e.busy != 0 || e.viewsExist == 0) return;
    int32_t* value = TrackbarValue(e, id);
    if (!value) return;
    e.pendingKind = 10;
    DeferredRecompile(app);
    const bool brightness = id >= 599 && id <= 601;
    const int32_t step = brightness ? app.stepMultiplier : 3 * app.stepMultiplier;
    switch (code) {
        case kTrackPageLeft: *value -= step; break;
        case kTrackPageRight: *value += step; break;
        case kTrackThumb: *value = position; return;
        case kTrackEnd: return;
        default: break;
    }
    Hourglass wait;
    if (brightness) {
        PreviewBrightness(e, id - 598);
    } else {
        SetPanelSlider(app, id, *value);
        AssemblePanorama(e);
    }
}

void PanelListChosen(App& app, int32_t index, int32_t id, int32_t row) {
    (void)index;
    Engine& e = app.engine;
    if (e.busy != 0 || e.viewsExist == 0) return;
    ToolsPanel* panel = app.windows[index].toolsPanel;
    QComboBox* list = panel ? panel->Combo(id) : nullptr;
    if (!list || row < 0 || row >= list->count()) return;
    Hourglass wait;
    switch (id) {
        case 604:
            PlaySound(app, "mouse");
            e.seamWidth = list->itemText(row).toFloat();
            app.settings.live.seamIndex = row;
            SelectPanelSeam(app, row);
            AssemblePanorama(e);
            break;
        case 4010:
            app.penSize = list->itemText(row).toInt();
            SetPenList(app, 4010, row);
            break;
        case 4011:
            app.penSoftness = list->itemText(row).toInt();
            SetPenList(app, 4011, row);
            break;
        default:
            break;
    }
}

}  // namespace rr
