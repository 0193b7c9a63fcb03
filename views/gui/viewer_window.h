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
/// The viewer tools panel's arrow pad: the motion command the timer acts on as if that key
/// were held (37 left, 39 right, 38 up, 40 down, 16 zoom in, 17 zoom out, 0 none).
void SetViewerMotion(App& app, int32_t command);
/// The viewer tools panel's stop button: motion command 0, moving and zoom flags cleared,
/// the viewer repainted.
void StopViewerMotion(App& app);
/// Rebuilds the viewer's lookup tables for the current panorama size (engine hook).
void BuildViewerTables(App& app);
/// Resets the viewer after a full engine reset (engine hook).
void ResetViewer(App& app);

}  // namespace rr
