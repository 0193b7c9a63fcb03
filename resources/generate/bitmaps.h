#pragma once
// Drawing of the 24-bit BMP button bitmaps: the tools panel's and the positioning dialog's.

#include <string>

/// Writes the tools panel's bitmaps (<name>.bmp, lower-case names) into `dir`.
bool WritePanelBitmaps(const std::string& dir);
/// Writes the positioning dialog's keypad bitmaps (LEFT.bmp, ..., BRIT.bmp) into `dir`.
bool WritePositioningBitmaps(const std::string& dir);
