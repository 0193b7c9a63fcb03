// What the tools panels' controls do: commands (in groups by what they act on), trackbars
// and lists. The engine does the work, the deferred recompile of the automatic compile mode
// included; this file only changes the shared values, picks the engine step and keeps the
// three panels in step.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QSlider>

#include "core/engine/colour.h"
#include "core/engine/deferred_recompile.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/settings/settings.h"
#include "core/viewer/viewer_state.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/engine_listener.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

// The hourglass while a step runs.
class Hourglass {
public:
    // Overrides the cursor for the object's lifetime and the destructor restores it, so every
    // early return still puts the cursor back. Copying is deleted so that each override is matched
    // by exactly one restore.
    Hourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// Gives a window of the table the focus, showing it normally first when asked.
void FocusWindow(App& app, int32_t index, bool showNormal) {
    // index is a slot of app.windows; a slot with no window does nothing.
    QWidget* w = app.windows[index].window;
    if (!w) return;
    // showNormal first brings back a minimised or maximised window; the focus buttons ask for it.
    if (showNormal) w->showNormal();
    w->activateWindow();
    w->setFocus();
}

// The engine value behind a trackbar of the panels; false for any other control.
bool SliderValue(int32_t id, AdjustedValue& value) {
    // Maps the six trackbar ids to engine values; the reset buttons and every other control return
    // false, so PanelTrackbar ignores them.
    switch (id) {
        case kPanelBrightness1: value = AdjustedValue::Brightness1; return true;
        case kPanelBrightness2: value = AdjustedValue::Brightness2; return true;
        case kPanelBrightness3: value = AdjustedValue::Brightness3; return true;
        case kPanelRed: value = AdjustedValue::Red; return true;
        case kPanelGreen: value = AdjustedValue::Green; return true;
        case kPanelBlue: value = AdjustedValue::Blue; return true;
        default: return false;
    }
}

// A distance step: the change is computed wider and stored as float32.
void StepDistance(App& app, float& distance, double delta) {
    // Distances are named as the kind being adjusted before the deferred recompile runs; after
    // that the distance changes and AcceptDistances takes it.
    Hourglass wait;
    app.engine.pendingKind = kPendingDistances;
    RunDeferredRecompile(app);
    // Example: 0.5f plus a step of 3 × 0.005 is summed in double as 0.515, then rounded to float.
    distance = float(double(distance) + delta);
    AcceptDistances(app.engine);
}

// Sets the same row in the list with this id on each of the three panels (slots 1..3) that has
// one, so the panels stay in step.
void SetPenList(App& app, int32_t id, int32_t row) {
    for (int32_t i = 1; i <= 3; ++i)
        if (ToolsPanel* p = app.windows[i].toolsPanel)
            if (QComboBox* c = p->Combo(id)) c->setCurrentIndex(row);
}

}  // namespace

bool RunDeferredRecompile(App& app) {
    LabelProgress progress(app);
    return DeferredRecompile(app.engine, progress);
}

namespace {

// The step multiplier and the selection of the Sorvi worked on.
bool SelectionCommand(App& app, int32_t index, int32_t id) {
    Engine& e = app.engine;
    switch (id) {
        case kPanelMultiplier1:
        case kPanelMultiplier3:
        case kPanelMultiplier5:
            // The multiplier 1, 3 or 5 scales later steps: arrows, rotation (0.1 each), zoom (0.1
            // each), distances (0.005 each) and trackbar pages.
            app.stepMultiplier = id == kPanelMultiplier1 ? 1 : id == kPanelMultiplier3 ? 3 : 5;
            PlaySound(app, "mouse");
            RecolourMultipliers(app);
            RepaintPanel(app, index);
            return true;
        case kPanelSelectSorvi1:
        case kPanelSelectSorvi2:
        case kPanelSelectSorvi3: {
            const int32_t k = id == kPanelSelectSorvi1 ? 1 : id == kPanelSelectSorvi2 ? 2 : 3;
            PlaySound(app, "put");
            // The buttons give k = 1..3 while e.selected stores k + 1, that is 2..4 for Sorvi
            // 1..3.
            e.selected = k + 1;
            // The panorama is reassembled to show the new selection; the strip then scrolls to it
            // and is titled with its number, for example "Sorvi area #2".
            AssemblePanorama(e);
            ScrollToSelectedSorvi(app);
            FocusWindow(app, kStripWindow, false);
            if (QWidget* w = app.windows[kStripWindow].window)
                w->setWindowTitle(QStringLiteral("Sorvi ") + QStringLiteral("area") + QStringLiteral(" #%1").arg(k));
            return true;
        }
        default: return false;
    }
}

// The arrow pad: on the strip window's panel it moves Sorvi 2 or 3 and zooms the strip; on
// the viewer's panel it starts and stops the viewer's motion.
bool ArrowCommand(App& app, int32_t index, int32_t id) {
    Engine& e = app.engine;
    const int32_t step = app.stepMultiplier;
    // The same ids act on whichever panel sent them; from the main window's panel they do nothing
    // but still count as handled.
    const bool strip = index == kStripWindow, viewer = index == kViewerWindow;
    switch (id) {
        case kPanelLeft:
        case kPanelRight:
            if (strip) {
                Hourglass wait;
                // Left moves by -step and right by +step; the panorama is reassembled after the
                // move.
                MoveSideways(e, id == kPanelLeft ? -step : step);
                AssemblePanorama(e);
            } else if (viewer) {
                SetViewerMotion(app, id == kPanelLeft ? kViewLeft : kViewRight);
                FocusWindow(app, kViewerWindow, false);
            }
            return true;
        case kPanelUp:
        case kPanelDown:
            if (strip) {
                Hourglass wait;
                MoveUpDown(e, id == kPanelUp ? step : -step);
                AssemblePanorama(e);
            } else if (viewer) {
                SetViewerMotion(app, id == kPanelUp ? kViewUp : kViewDown);
                FocusWindow(app, kViewerWindow, false);
            }
            return true;
        case kPanelZoomOut:
        case kPanelZoomIn:
            if (strip) {
                // Zoom out adds 0.1 per step to stripZoom and zoom in subtracts it; with
                // multiplier 3, a zoom in takes 1.0 to 0.7.
                app.stripZoom = float(double(app.stripZoom) + (id == kPanelZoomOut ? 1 : -1) * step * 0.1);
                UpdateStripRanges(app, false);
            } else if (viewer) {
                SetViewerMotion(app, id == kPanelZoomOut ? kViewZoomOut : kViewZoomIn);
            }
            return true;
        case kPanelStop:
            // Stop acts only on the viewer's panel.
            if (viewer) {
                StopViewerMotion(app);
                FocusWindow(app, kViewerWindow, false);
            }
            return true;
        default: return false;
    }
}

// Rotation steps and their fix, the focus buttons and the fitted zoom.
bool RotationOrWindowCommand(App& app, int32_t index, int32_t id) {
    Engine& e = app.engine;
    const int32_t step = app.stepMultiplier;
    switch (id) {
        case kPanelRotateRight:
        case kPanelRotateLeft: {
            Hourglass wait;
            // k is the selected Sorvi as 0..2; with any other selection the rotation buttons do
            // nothing.
            const int32_t k = e.selected - kSelectSorvi1;
            if (k < 0 || k > 2) return true;
            // A pending fix of another kind runs first, so that it cannot swallow this step
            // (a fixed rotation resets every rotation to 0).
            e.pendingKind = kPendingRotation1 + k;
            RunDeferredRecompile(app);
            // Example: with multiplier 5, Rotate right adds 0.5 to the selected rotation. Only a
            // preview follows; Fix rotation applies it.
            e.rotation[k] = float(double(e.rotation[k]) + (id == kPanelRotateRight ? 1 : -1) * step * 0.1);
            PreviewRotation(e, SelectedTurn(e));
            return true;
        }
        case kPanelFixRotation: {
            RunDeferredRecompile(app);
            LabelProgress progress(app);
            // pendingKind is cleared only when FixRotation succeeds; a cancelled fix leaves it as
            // it was.
            if (FixRotation(e, SelectedTurn(e), progress)) e.pendingKind = kPendingNone;
            return true;
        }
        case kPanelFocusStrip:
            // Focusing the strip also shows the selected Sorvi's values on the panel that asked.
            ShowSelectedValues(app, index);
            FocusWindow(app, kStripWindow, true);
            return true;
        case kPanelFocusViewer: FocusWindow(app, kViewerWindow, true); return true;
        case kPanelFitZoom: {
            Hourglass wait;
            FitStripZoom(app);
            return true;
        }
        default: return false;
    }
}

// The mode switches: single/multi, morphing, the clear logic.
bool ModeCommand(App& app, int32_t id) {
    Engine& e = app.engine;
    switch (id) {
        case kPanelSingleMulti:
            PlaySound(app, "mouse");
            // 1 - x flips the flag between 0 and 1; the same form is used for morph and clear
            // logic.
            e.multiMode = 1 - e.multiMode;
            ShowMultiMode(app, e.multiMode == 1);
            return true;
        case kPanelMorph:
            PlaySound(app, "mouse");
            e.morphMode = 1 - e.morphMode;
            SetPanelLabel(app, kPanelMorph,
                          e.morphMode == 1 ? QStringLiteral("morph ON") : QStringLiteral("morph OFF"));
            RepaintPanel(app, kStripWindow);
            AssemblePanorama(e);
            return true;
        case kPanelClearLogic: {
            Hourglass wait;
            e.clearLogic = 1 - e.clearLogic;
            if (e.clearLogic == 1) {
                SetPanelLabel(app, kPanelClearLogic, QStringLiteral("ON"));
                PlaySound(app, "manual");
            } else {
                SetPanelLabel(app, kPanelClearLogic, QStringLiteral("OFF"));
                PlaySound(app, "mouse");
            }
            RepaintPanel(app, kStripWindow);
            return true;
        }
        default: return false;
    }
}

// The distances, the stitching and saving the placement.
bool DistanceCommand(App& app, int32_t id) {
    Engine& e = app.engine;
    const int32_t step = app.stepMultiplier;
    switch (id) {
        case kPanelHorzMore:
        // Each step is 0.005 times the multiplier; for example, Horz less with multiplier 3
        // subtracts 0.015 from distHorz.
        case kPanelHorzLess: StepDistance(app, e.distHorz, (id == kPanelHorzMore ? 1 : -1) * step * 0.005); return true;
        case kPanelVertMore:
        case kPanelVertLess: StepDistance(app, e.distVert, (id == kPanelVertMore ? 1 : -1) * step * 0.005); return true;
        case kPanelStitch: {
            LabelProgress progress(app);
            // As with the rotation fix, a cancelled stitching keeps the pending kind.
            if (RunStitching(e, progress)) e.pendingKind = kPendingNone;
            return true;
        }
        case kPanelAcceptDistances: {
            Hourglass wait;
            PlaySound(app, "ok");
            // Any pending step of another kind is compiled first; then AcceptDistances takes the
            // current distances without changing them.
            e.pendingKind = kPendingDistances;
            RunDeferredRecompile(app);
            AcceptDistances(e);
            return true;
        }
        case kPanelSaveDistances:
            PlaySound(app, "ok");
            // Copies the engine's placement and distances into the settings and writes the
            // settings file at once; a failure is reported over the main window.
            CapturePlacement(app.settings, e);
            app.settings.live.distanceHorz = e.distHorz;
            app.settings.live.distanceVert = e.distVert;
            RefreshCheckMarks(app);
            WriteSettingsFileOrTell(app.settings, app.windows[kMainWindow].window);
            return true;
        default: return false;
    }
}

// Brightness and colour: normalisation, fixes and resets.
bool ColourCommand(App& app, int32_t id) {
    Engine& e = app.engine;
    switch (id) {
        case kPanelFixBrightnessNormalised: {
            PlaySound(app, "ok");
            Hourglass wait;
            Normalize(e, 1);
            return true;
        }
        case kPanelNormalise: {
            PlaySound(app, "mouse");
            Hourglass wait;
            Normalize(e, 0);
            return true;
        }
        case kPanelFixBrightness: {
            PlaySound(app, "ok");
            Hourglass wait;
            FixBrightness(e);
            // After a fix, the three brightness offsets go back to 127 and the trackbars follow.
            e.brightness[0] = e.brightness[1] = e.brightness[2] = 127;
            SyncBrightnessTrackbars(app);
            return true;
        }
        case kPanelResetBrightness1:
        case kPanelResetBrightness2:
        case kPanelResetBrightness3:
            // The offset from kPanelResetBrightness1 is the array index; PreviewBrightness takes
            // the same Sorvi one-based.
            e.brightness[id - kPanelResetBrightness1] = 127;
            PreviewBrightness(e, id - kPanelResetBrightness1 + 1);
            return true;
        case kPanelResetRed:
        case kPanelResetGreen:
        case kPanelResetBlue: {
            const AdjustedValue colours[3] = {AdjustedValue::Red, AdjustedValue::Green, AdjustedValue::Blue};
            // The colour resets set the value to 127, move the matching trackbar (counted from
            // kPanelRed in the same order) and reassemble the panorama.
            ValueOf(e, colours[id - kPanelResetRed]) = 127;
            SetPanelSlider(app, kPanelRed + (id - kPanelResetRed), 127);
            AssemblePanorama(e);
            return true;
        }
        default: return false;
    }
}

// The imposition pens and the mask.
bool PenCommand(App& app, int32_t id) {
    Engine& e = app.engine;
    switch (id) {
        case kPanelPenStandard:
        case kPanelPenSorvi1:
        case kPanelPenSorvi2:
        case kPanelPenSorvi3:
        // penKind is 0 for the standard pen and otherwise id - kPanelPenSorvi1 + 1, so Sorvi 1
        // gives 1 and each following pen the next number.
        case kPanelPenEraser: e.penKind = id == kPanelPenStandard ? 0 : id - (kPanelPenSorvi1 - 1); return true;
        case kPanelClearMask: ClearMask(e); return true;
        default: return false;
    }
}

}  // namespace

void PanelCommand(App& app, int32_t index, int32_t id) {
    // Panel input is ignored while the engine is busy or before the views exist.
    if (app.engine.busy != 0 || app.engine.viewsExist == 0) return;
    // Each group answers the controls it knows; the first that knows the control runs it.
    if (SelectionCommand(app, index, id) || ArrowCommand(app, index, id) || RotationOrWindowCommand(app, index, id))
        return;
    if (ModeCommand(app, id) || DistanceCommand(app, id) || ColourCommand(app, id)) return;
    PenCommand(app, id);
}

void PanelTrackbar(App& app, int32_t index, int32_t id, TrackbarCode code, int32_t position) {
    (void)index;
    Engine& e = app.engine;
    if (e.busy != 0 || e.viewsExist == 0) return;
    AdjustedValue adjusted;
    if (!SliderValue(id, adjusted)) return;
    // A pointer into the engine's own field, so page steps and thumb positions change the engine
    // value directly.
    int32_t* value = &ValueOf(e, adjusted);
    // Brightness is named as the kind being adjusted for the colour trackbars too, so any pending
    // step of another kind is compiled first.
    e.pendingKind = kPendingBrightness;
    RunDeferredRecompile(app);
    const bool brightness = IsBrightness(adjusted);
    // A page step is the multiplier for brightness and three times it for colour; with multiplier
    // 5, red moves by 15.
    const int32_t step = brightness ? app.stepMultiplier : 3 * app.stepMultiplier;
    switch (code) {
        case kTrackPageLeft: *value -= step; break;
        case kTrackPageRight: *value += step; break;
        // Thumb tracking stores the position and returns before any preview; the end of a drag
        // only moves the bar to the stored value.
        case kTrackThumb: *value = position; return;
        case kTrackEnd: SetPanelSlider(app, id, *value); return;
        default: break;
    }
    // A line step (the keyboard) keeps the value: the bar goes back to it.
    SetPanelSlider(app, id, *value);
    Hourglass wait;
    if (brightness) {
        // Brightness previews only its own Sorvi (one-based from the trackbar id), while a colour
        // change reassembles the whole panorama.
        PreviewBrightness(e, id - kPanelBrightness1 + 1);
    } else {
        SetPanelSlider(app, id, *value);
        AssemblePanorama(e);
    }
}

void UndoPreviews(App& app) {
    Engine& e = app.engine;
    // Undo takes back the engine's previews; the offsets are then set to 128, and the panels show
    // those offsets and the engine's colour values.
    Undo(e);
    // The placed copies are the masters again: no brightness offset is in force.
    for (int32_t& b : e.brightness) b = 128;
    ShowBrightness(app, e.brightness);
    ShowColour(app, e.colourRed, e.colourGreen, e.colourBlue);
}

void PanelListChosen(App& app, int32_t index, int32_t id, int32_t row) {
    (void)index;
    Engine& e = app.engine;
    if (e.busy != 0 || e.viewsExist == 0) return;
    ToolsPanel* panel = app.windows[index].toolsPanel;
    QComboBox* list = panel ? panel->Combo(id) : nullptr;
    // A row outside the list, or a list this panel does not have, is ignored.
    if (!list || row < 0 || row >= list->count()) return;
    Hourglass wait;
    switch (id) {
        case kPanelSeamList:
            PlaySound(app, "mouse");
            // The seam choice is stored both in the engine and in the live settings record.
            e.seamIndex = row;
            app.settings.live.seamIndex = row;
            SelectPanelSeam(app, row);
            AssemblePanorama(e);
            break;
        case kPanelPenSize:
            // The row's text is parsed as the number; text that is not a number gives 0 from
            // toInt.
            app.penSize = list->itemText(row).toInt();
            SetPenList(app, kPanelPenSize, row);
            break;
        case kPanelPenSoftness:
            app.penSoftness = list->itemText(row).toInt();
            SetPenList(app, kPanelPenSoftness, row);
            break;
        default: break;
    }
}

}  // namespace rr
