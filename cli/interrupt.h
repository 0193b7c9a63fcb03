#pragma once
// Ctrl-C and SIGTERM while a command runs: a flag that every long operation polls through its
// Progress, so that the command stops at once, leaves every file as it was, reports what it
// finished and exits with the signal's code.

#include <functional>
#include <utility>

#include "core/image/progress.h"

namespace rr::cli {

/// Catches SIGINT and SIGTERM from now on: they only set the flag. The first Ctrl-C gives SIGINT
/// its default action back, so that a second one ends the process at once; SIGTERM stays caught,
/// since a scheduler may send it more than once before it sends SIGKILL. A signal that was
/// ignored when the program started stays ignored, as for a job started in the background by a
/// shell.
void WatchInterrupts();

/// 0 while no signal came, else the number of the first one.
int InterruptSignal();

/// "SIGINT" or "SIGTERM", the two signals watched ("signal" for any other).
const char* SignalName(int signal);

/// The exit code of a run that stopped for `signal`: 128 + its number, as a shell reports a
/// program that the signal ended (130 for Ctrl-C, 143 for SIGTERM).
inline int ExitCodeForSignal(int signal) { return 128 + signal; }

/// A listener that stops once a watched signal came; `show`, when given, hears every fraction.
class InterruptProgress : public Progress {
public:
    InterruptProgress() = default;
    explicit InterruptProgress(std::function<void(double)> show) : show_(std::move(show)) {}
    bool Advance(double fraction) override {
        if (show_) show_(fraction);
        return !StopRequested();
    }
    bool StopRequested() const override { return InterruptSignal() != 0; }

private:
    std::function<void(double)> show_;
};

}  // namespace rr::cli
