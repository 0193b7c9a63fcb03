#pragma once
// The desktop program's state: one instance for the whole run. The core state (engine,
// settings, decoded picture) lives here beside the window table and the shell's flags; each
// window keeps its own view state in its own class.
//
// Where the desktop program's pieces live:
//   commands/   dispatch of every command, Open, save and user settings files, panel commands
//   windows/    main window, splash, strip window, viewer window
//   dialogs/    set dialog, positioning dialog, logo dialog, options dialog, folder browser
//   panels/     the tools panels
//   platform/   dialog units, sounds, shell open, display mode, process priority

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_snapshot.h"
#include "core/engine/logo.h"
#include "core/engine/square_frame.h"
#include "core/formats/decoded_picture.h"
#include "core/image/pixel_image.h"
#include "core/settings/settings.h"
#include "core/viewer/viewer_state.h"

class QWidget;
class QLabel;

namespace rr {

class LabelProgress;

class MainWindow;
class RunningOperation;
class StripWindow;
class ViewerWindow;
class ToolsPanel;

/// Indices of the window table.
inline constexpr int kMainWindow = 1;
inline constexpr int kStripWindow = 2;
inline constexpr int kViewerWindow = 3;

struct WindowEntry {
    QWidget* window = nullptr;         ///< the window; null until created
    ToolsPanel* toolsPanel = nullptr;  ///< its tools panel; null until the hook creates it
};

struct App {
    App() { engine.settings = &settings; }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- core state ----
    Engine engine;
    /// What the engine reports goes here (engine_listener.h); the engine holds a pointer to it.
    std::unique_ptr<EngineEvents> engineListener;
    /// The progress of the engine work running now on the progress label, if any: a cancel
    /// asks it to stop (engine_listener.h).
    LabelProgress* runningWork = nullptr;
    Settings settings;
    DecodedPicture decoded;  ///< the picture every decode writes (room + zero rows after it)
    /// The engine and settings before the last automatic alignment or levelling, which one
    /// Undo takes back (one step only; empty once taken back or when the masters have
    /// changed since).
    EngineSnapshot lastAlignment;
    /// The open set's decoded pictures (by slot) and its square window: the alignment and the
    /// fine render of the saved panorama read them.
    std::array<DecodedPicture, 3> setPictures;
    SquareFrame setFrame;

    // ---- window table ----
    WindowEntry windows[4];  ///< index 1 main, 2 strip, 3 viewer; [0] unused
    int32_t windowCount = 0;
    int32_t activePanel = kMainWindow;  ///< index of the window whose tools panel shows
    MainWindow* mainWindow = nullptr;
    StripWindow* stripWindow = nullptr;
    ViewerWindow* viewerWindow = nullptr;

    // ---- the tools panels as the windows reach them (filled in when a panel is built) ----
    /// Sets label `id` on the tools panel of window `index` (1 main, 2 strip, 3 viewer).
    std::function<void(int32_t index, int32_t id, const QString& text)> setPanelLabel;
    /// Repaints the tools panel of window `index`.
    std::function<void(int32_t index)> repaintPanel;

    // ---- shell flags (the busy flag is engine.busy) ----
    int32_t exiting = 0;  ///< 1 once the exit sequence runs (the program is ending)
    int32_t loading = 0;  ///< 1 while a set is chosen and opened
    int32_t asking = 0;   ///< 1 while the exit question (or the unsaved-work one) is shown
    /// The long operation running now, whose Cancel button and Esc stop it; null when none.
    RunningOperation* operation = nullptr;
    int32_t infoGuard = 0, optionsGuard = 0, logoGuard = 0;
    int32_t tooltipsOff = 0;  ///< 0 = tooltips answer, 8 = silent
    int32_t seamLineOff = 0;  ///< 0 = strip window draws the seam centre line, 8 = not
    /// Save puts the 360 photo description and picture 1's EXIF into a JPEG (Options menu check
    /// item; for this run only, not part of the settings record).
    bool panoMetadata = true;
    /// Save writes the engine's own panorama byte for byte instead of the fine render of its
    /// values (Options dialog; for this run only).
    bool saveExact = false;
    /// Width of the fine render Save writes: 0 = the engine's 2 N, kNativeRenderWidth (-1) =
    /// the pictures' own resolution, else an even number of pixels (Options dialog; this run).
    int32_t saveWidth = 0;
    int32_t stepMultiplier = 5;  ///< tools panel step multiplier (1, 3 or 5)
    int32_t penSize = 15;        ///< mask brush radius value 1..25 (the brush radius is twice it)
    int32_t penSoftness = 1;     ///< 0..4, right shift flattening the brush profile
    float stripZoom = 1.78f;     ///< panorama pixels per display pixel of the strip window

    // ---- positioning dialog state kept across sets ----
    int32_t zoomStep = 1;         ///< 1..3: multiplier of the zoom increment 0.001; never saved
    int32_t positioningDone = 0;  ///< 1 once the set's first picture was positioned

    // ---- fisheye set dialog ----
    std::string setFileNames[3];      ///< full paths of pictures 1..3 of the set last opened
    int32_t rememberedSelection = 0;  ///< 1-based list entry last previewed; 0 = none

    // ---- viewer picture size in pixels ----
    int32_t viewerWidth = 400, viewerHeight = 300;
    ViewerState viewer;  ///< the 360-degree viewer's view, motion, tables and frame buffer

    /// The folder the Help documents and Emblemer are looked for beside (platform/program_files.h);
    /// empty: the running program's folder.
    QString executableDir;

    // ---- the work and its project file ----
    QString projectPath;            ///< the project file last saved or opened; empty for none
    uint64_t savedFingerprint = 0;  ///< WorkFingerprint when the work was last saved or opened

    // ---- logo ----
    QString logoFolder;  ///< with exactly one trailing separator
    LogoState logo;      ///< the picked logo picture and the band applied

    // ---- screen ----
    int32_t screenWidth = 0, screenHeight = 0, screenDepth = 0;
    int32_t displayModeChanged = 0;
};

/// The one App of the desktop program.
App& TheApp();

/// Registers the shell's embedded sounds, icon, toolbar bitmaps, cursors and splash picture
/// (":/sounds/<name>.wav", ":/shell/<name>.png", ":/cursors/<name>.png", ":/shell/title.jpg").
/// Safe to call more than once.
void InitShellResources();

/// The product title: caption of the main window, the splash and the Info and About boxes.
inline constexpr const char* kProductTitle = "Reriradi";
/// The version text.
inline constexpr const char* kVersionText = "Ver 4.00";

}  // namespace rr
