#pragma once
// Ctrl-C and SIGTERM while a batch runs: a flag the batch looks at between sets, so that it can
// stop taking new sets, let the ones in hand finish, write its report and exit.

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

}  // namespace rr::cli
