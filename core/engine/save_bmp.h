#pragma once
// Saving the engine's panorama as a BMP file (the writer itself: core/formats/bmp_writer.h).

#include <cstdint>
#include <string>

#include "core/engine/engine.h"

namespace rr {

/// The save command's BMP writer: writes the engine's panorama with the busy flag set for the
/// duration. Returns 1 when the file was written, 0 otherwise (`error` then names the reason).
/// (The caller plays the sound OK afterwards, whatever the result.)
int32_t SaveBmp(Engine& engine, const std::string& fileName, std::string* error = nullptr);

}  // namespace rr
