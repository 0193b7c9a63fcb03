#pragma once
// PENDING (engine-core, engine-seams): declarations of core operations not yet on main.
// Delete this header and include the real ones (engine/pipeline.h, engine/transform.h,
// engine/seams.h, the colour header, shell/settings.h) as soon as they land.

#include <array>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "shell/settings.h"

namespace rr {

void RunStitching(Engine& e);
void AssemblePanorama(Engine& e);
void FixRotation(Engine& e);
void AcceptDistances(Engine& e);
std::string FormatDistance(float d);
void PreviewProjection(Engine& e);
void PreviewRotation(Engine& e);
void ClearMask(Engine& e);
void PreviewBrightness(Engine& e, int32_t sorvi);
void FixBrightness(Engine& e);
void Normalize(Engine& e, int32_t fix);
void ResetColourAdjustment(Engine& e);

std::string FieldText(const std::array<char, 260>& field);
void SetFieldText(std::array<char, 260>& field, const std::string& text);
bool WriteSettingsFile(const Settings& settings);
void ResetToDefaults(Settings& settings);
void CapturePlacement(Settings& settings, const Engine& engine);
void ApplyLoadDirectory(Settings& settings);

}  // namespace rr
