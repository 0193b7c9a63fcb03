#pragma once
// Opening web addresses with the desktop's browser. (The documents and programs that come
// with the program: platform/program_files.h.)

#include <QString>

namespace rr {

/// Opens a web address with the desktop's browser; failures are ignored.
void OpenWebPage(const QString& url);

}  // namespace rr
