// PLACEHOLDERS until the engine's operations land on main (owner: engine-core). Delete each
// definition when the real one arrives.
#include "shell/gui/engine_ops.h"

namespace rr {

void AssemblePanorama(Engine&) {}
void RunStitching(Engine&) {}
void AcceptDistances(Engine&) {}
void FixRotation(Engine&) {}
void PreviewRotation(Engine&) {}
void Sharpen(Engine&) {}
void Undo(Engine&) {}
void Normalize(Engine&, int32_t) {}
void LoadAtStartup(Settings& settings, const std::string& startDir) {
    settings.programDir = startDir;
    settings.currentLoadDir = startDir;
}

}  // namespace rr
