/*
 * Gives every engine without a listener one shared listener that ignores all events.
 */
#include "core/engine/events.h"

namespace rr {

EngineEvents& SilentEvents() {
    static EngineEvents silent;
    return silent;
}

}  // namespace rr
