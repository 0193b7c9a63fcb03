#pragma once
// The engine as it stood before an operation that may be stopped half way (or fail): the
// operation works on the engine and, when it stops, puts it back whole.

#include "core/engine/engine.h"

namespace rr {

class EngineRollback {
public:
    /// Keeps a copy of `e`. With `imagesReplaced` the operation makes new working images of
    /// its own (SetWorkingSize): the old ones are moved aside instead of copied, and the
    /// engine holds empty images until the operation makes its own.
    EngineRollback(Engine& e, bool imagesReplaced);

    /// Puts the engine back as it was and tells its listener (EngineEvents::Restored).
    void Restore();

private:
    Engine& engine_;
    Engine before_;
};

}  // namespace rr
