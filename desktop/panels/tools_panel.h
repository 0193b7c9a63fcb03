#pragma once
// The tools panels: one per window of the window table, built from the same layout; only the
// panel of the window that became active last is visible, always at the same place.

#include <cstdint>

#include <QString>

class QComboBox;
class QWidget;

namespace rr {

struct App;

/// Installs the window hook on window `index` (1 main, 2 strip, 3 viewer) of the table and
/// builds its tools panel at once; the new panel becomes the one shown. Activating the window
/// later shows its panel in place of the one shown before.
void InstallWindowHook(App& app, int32_t index);
/// Sets label `id` on all three tools panels.
void SetPanelLabel(App& app, int32_t id, const QString& text);
/// Sets label `id` on the tools panel of window `index` only (e.g. 4006 of the strip window's).
void SetOnePanelLabel(App& app, int32_t index, int32_t id, const QString& text);
/// Sets trackbar `id` (599 to 601 brightness, 490 to 492 colour) on all three tools panels.
void SetPanelSlider(App& app, int32_t id, int32_t value);
/// Colours the three multiplier labels of every panel: the selected one green on grey, the
/// others blue on (170, 170, 120).
void RecolourMultipliers(App& app);
/// Trackbars 599, 600 and 601 of all panels := brightness of Sorvi 1, 2 and 3.
void SyncBrightnessTrackbars(App& app);
/// The distance labels of all panels show the vertical and horizontal distances.
void ShowDistances(App& app, float vert, float horz);
/// The stitch label of all panels: "Ready" once the distances were accepted, else "Stitch".
void ShowStitchReady(App& app, bool ready);
/// The mode label of all panels: "multi" or "single".
void ShowMultiMode(App& app, bool multi);
/// The brightness trackbars of all panels show the three brightness values.
void ShowBrightness(App& app, const int32_t (&values)[3]);
/// The colour trackbars of all panels show the red, green and blue values.
void ShowColour(App& app, int32_t red, int32_t green, int32_t blue);
/// Fills a seam list (a panel's or the options dialog's) with the entries of the core's seam
/// list (core/settings/seam_widths.h), in its order: the list's row is the seam index.
void FillSeamList(QComboBox* list);
/// Selects entry `seamIndex` + 1 in the seam list of every panel (none for an index outside 0..3).
void SelectPanelSeam(App& app, int32_t seamIndex);
/// The engine's seam width follows `seamIndex` (an entry of the seam list) and every panel's
/// seam list shows it; an index outside the list changes nothing.
void UseSeamIndex(App& app, int32_t seamIndex);
/// Repaints the tools panel of window `index`.
void RepaintPanel(App& app, int32_t index);

}  // namespace rr
