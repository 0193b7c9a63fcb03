#pragma once
// The 360-degree viewer window.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Creates the viewer window (window 3 of the table), hidden, owned by `owner`.
QWidget* CreateViewerWindow(App& app, QWidget* owner);
void StartViewerTimer(App& app);  ///< timer 1465, every 80 ms
void StopViewerTimer(App& app);
/// Rebuilds the viewer's lookup tables for the current panorama size (engine hook).
void BuildViewerTables(App& app);
/// Resets the viewer after a full engine reset (engine hook).
void ResetViewer(App& app);

}  // namespace rr
