#pragma once
// The options dialog: every field of the settings record.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

void RunOptionsDialog(App& app);

}  // namespace rr
