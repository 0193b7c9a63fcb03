#pragma once
// Synthesis of the program's wave sounds.

#include <string>

/// Writes every wave sound as <dir>/<name>.wav (22050 Hz, 16-bit mono PCM).
/// Returns false when a file could not be written.
bool WriteAllWaves(const std::string& dir);
