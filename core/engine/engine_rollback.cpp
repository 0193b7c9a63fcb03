#include "core/engine/engine_rollback.h"

#include <utility>

namespace rr {

namespace {

void SwapImages(Engine& a, Engine& b) {
    std::swap(a.source, b.source);
    for (int k = 0; k < 3; ++k) {
        std::swap(a.master[k], b.master[k]);
        std::swap(a.placed[k], b.placed[k]);
    }
    std::swap(a.panorama, b.panorama);
    std::swap(a.mask, b.mask);
}

}  // namespace

// Holds the engine's prior state so that Restore can move it back in one step.
EngineRollback::EngineRollback(Engine& e, bool imagesReplaced) : engine_(e) {
    if (!imagesReplaced) {
        before_ = e;
        return;
    }
    Engine aside;
    // Images swapped out first keep the copy below from duplicating them; swapping them into
    // before_ afterwards leaves the engine with empty images.
    SwapImages(e, aside);  // the engine holds empty images, `aside` its own
    before_ = e;
    SwapImages(before_, aside);
}

void EngineRollback::Restore() {
    engine_ = std::move(before_);
    engine_.events->Restored();
}

}  // namespace rr
