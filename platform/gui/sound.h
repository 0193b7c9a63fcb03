#pragma once
// Wave sounds from the program's resources, by name ("mouse", "ok", ...; case ignored).

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Plays the named sound; silent when the live settings say soundOff (except the splash sounds,
/// which pass force = true). wait = true returns when the sound has ended (at once without a device).
void PlaySound(App& app, const char* name, bool wait = false, bool force = false);

}  // namespace rr
