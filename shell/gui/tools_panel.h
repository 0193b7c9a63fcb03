#pragma once
// The tools panels: one per window, the last activated one showing.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Installs the window hook on window `index` of the table; creates its tools panel at once.
void InstallWindowHook(App& app, int32_t index);
/// Runs the expensive step still pending for the last kind of adjustment (automatic compile mode).
void DeferredRecompile(App& app);
/// Sets label `id` on all three tools panels.
void SetPanelLabel(App& app, int32_t id, const QString& text);
/// Sets trackbar `id` on all three tools panels.
void SetPanelSlider(App& app, int32_t id, int32_t value);
void RecolourMultipliers(App& app);

}  // namespace rr
