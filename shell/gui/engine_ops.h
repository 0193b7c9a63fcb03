#pragma once
// The engine operations the commands call (declared by the engine's own headers once they
// are in place; kept together here so the shell includes one header).

#include <cstdint>

#include "engine/engine.h"

namespace rr {

void AssemblePanorama(Engine& e);
void RunStitching(Engine& e);
void AcceptDistances(Engine& e);
void FixRotation(Engine& e);
void PreviewRotation(Engine& e);
void Sharpen(Engine& e);
void Undo(Engine& e);
void Normalize(Engine& e, int32_t fix);

}  // namespace rr

#include <string>

#include "shell/settings.h"

namespace rr {
void LoadAtStartup(Settings& settings, const std::string& startDir);
}  // namespace rr
