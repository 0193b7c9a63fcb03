#pragma once
// Drawing of the shell's icon, toolbar bitmaps, cursors and splash picture.

#include <string>

/// Writes video.png, the eight toolbar bitmaps, the cursors (cursors/<name>.png) and
/// title.jpg into `dir`. Returns false when a file could not be written.
bool WriteAllPictures(const std::string& dir);
