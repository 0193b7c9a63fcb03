#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

namespace rr::cli {

namespace {

// Written by the handler, read by the workers between sets; a lock-free atomic is safe to
// store from a signal handler.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
    int none = 0;
    caught.compare_exchange_strong(none, signal);
}

void Watch(int signal, int flags) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: reads and writes in flight go on.
    action.sa_flags = SA_RESTART | flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchInterrupts() {
    Watch(SIGINT, SA_RESETHAND);  // a second Ctrl-C: the default action, the end at once
    Watch(SIGTERM, 0);            // Slurm's cancel, for one, sends SIGTERM more than once
}

int InterruptSignal() { return caught.load(); }

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "signal";
    }
}

}  // namespace rr::cli
