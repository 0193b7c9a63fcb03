#pragma once
// The desktop program's filling of the engine's hooks.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Points the engine's hooks at the progress label, tools panels, views and priority calls.
void InstallEngineHooks(App& app);
/// The part of it that keeps the tools panels' labels and trackbars in step with the engine.
void InstallPanelHooks(App& app);

}  // namespace rr
