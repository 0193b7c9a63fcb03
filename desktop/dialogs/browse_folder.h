#pragma once
// The folder browser shared by the set dialog, the logo dialog and the options dialog.

#include <QString>

class QWidget;

namespace rr {

/// Lets the user pick a folder, starting at `startDir` (trailing separators removed).
/// Returns the chosen folder with exactly one trailing "/", or an empty text on cancel.
QString BrowseFolder(QWidget* owner, const QString& startDir);

/// `dir` with exactly one trailing "/" (core/formats/file_names.h: a "\" is part of a name, not a separator).
QString WithOneTrailingSeparator(const QString& dir);

}  // namespace rr
