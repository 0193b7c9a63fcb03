#pragma once
// The program's start-up: buffers, settings, cursors, splash, screen check, the main window
// and its modal loop, and the display mode restored at the end.

#include <cstdint>
#include <string>

namespace rr {

struct App;
class MainWindow;

/// Runs the whole start-up sequence and the main window's loop; returns when the main window
/// has closed (at once when the splash was closed with its close box).
void Start(App& app);

/// Steps before the splash: working images and decoded picture at 2 x 2, the engine's listener,
/// positioning zoom step 1 and step multiplier 5, cursors, settings from `startDir`/HV_ST.INI,
/// the logo folder (startDir with exactly one trailing '/'), viewer picture 400 x 300.
void PrepareStart(App& app, const std::string& startDir);

/// Steps after the splash: screen check (switching a small display to 1024 x 768), the program
/// directory, the main window with its tools panel entered as window 1. Not shown yet.
MainWindow* BuildMainWindow(App& app);

/// 0 when the desktop is at least 1024 x 768, else -1; stores the measured size and depth.
int32_t CheckScreen(App& app);
/// restore = false asks for 1024 x 768 and remembers the change; true asks for the measured size.
void SetDisplayMode(App& app, bool restore);

}  // namespace rr
