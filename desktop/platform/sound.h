#pragma once
// Wave sounds from the program's resources, by name ("mouse", "ok", ...; case ignored).
// The sounds are embedded as ":/sounds/<name>.wav". Where no audio output exists the sounds
// are skipped quietly and waiting sounds return at once.

#include <cstdint>
#include <functional>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Plays the named sound; silent when the live settings say soundOff (except the splash sounds,
/// which pass force = true). wait = true returns when the sound has ended (at once without a device).
/// A newer sound replaces one that is still playing; an unknown name stops the current sound.
void PlaySound(App& app, const char* name, bool wait = false, bool force = false);

/// Starts the named sound in a loop (the splash's sea); plays whatever soundOff says.
void PlaySoundLoop(const char* name);

/// Stops whatever sound is playing.
void StopSound();

/// True when a sound resource of that name exists.
bool SoundExists(const char* name);

/// Test seam: called with the lower-case name of every sound that is started (after the
/// soundOff check, whether or not an audio device exists), and with "" when sounds stop.
void SetSoundObserver(std::function<void(const QString& name, bool loop)> observer);

}  // namespace rr
