#pragma once
// Opening documents with the desktop's opener and starting separate programs.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Opens a document with the desktop's opener; a missing file or a failure is ignored.
void OpenDocument(const QString& path);
/// Starts a separate program; the result is not tested.
void StartProgram(const QString& path);

}  // namespace rr

namespace rr {
/// Opens a web address with the desktop's browser; failures are ignored.
void OpenWebPage(const QString& url);
}  // namespace rr
