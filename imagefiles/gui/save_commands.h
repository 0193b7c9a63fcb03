#pragma once
// Saving the panorama and user settings files through the file dialogs.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

void SaveImage(App& app);
void SaveUserIniCommand(App& app);
void LoadUserIniCommand(App& app);

}  // namespace rr
