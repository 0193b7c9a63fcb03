#pragma once
// The cursors loaded from the program's resources at start-up: "h_point", "h_point2",
// "edit", "edit1", "edit2", "edit3", "clear".

#include <QCursor>

namespace rr {

/// Loads every cursor (start-up); later calls do nothing.
void LoadCursors();
/// The cursor of that resource name (loaded on first use if needed); the arrow for an
/// unknown name.
const QCursor& ShellCursor(const char* name);

}  // namespace rr
