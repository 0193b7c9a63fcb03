#include "desktop/platform/priority.h"

#include <sys/resource.h>

#include <cerrno>

namespace rr {

namespace {
int StartNice() {
    static int nice = [] {
        errno = 0;
        int v = getpriority(PRIO_PROCESS, 0);
        return errno != 0 ? 0 : v;
    }();
    return nice;
}
}  // namespace

void SetProcessPriority(PriorityClass cls) {
    // Only nice values are used: a real-time scheduling class could starve the desktop if
    // an operation ran long, which a priority boost for a few milliseconds is not worth.
    const int base = StartNice();
    int target = base;
    switch (cls) {
        case PriorityClass::Normal: target = base; break;
        case PriorityClass::High: target = base - 5; break;
        case PriorityClass::RealTime: target = base - 10; break;
    }
    if (target < -20) target = -20;
    (void)setpriority(PRIO_PROCESS, 0, target);  // failure (no privilege) is ignored
}

}  // namespace rr
