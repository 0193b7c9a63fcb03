#pragma once
// The main window's command dispatcher and the commands' shared steps.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

void Dispatch(App& app, int32_t command);
void RefreshCheckMarks(App& app);
void ApplyViewerSize(App& app);
void EnableLoadedCommands(App& app);
void UpdateAllWindows(App& app);
void ExitSequence(App& app);

}  // namespace rr
