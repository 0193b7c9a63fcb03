#include "desktop/platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace rr {

void OpenDocument(const QString& path) {
    if (!QFileInfo::exists(path)) return;  // a missing document is ignored, as a failed open would be
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void StartProgram(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isExecutable()) return;
    // The program runs on its own: it does not inherit our standard streams.
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setWorkingDirectory(info.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

}  // namespace rr

namespace rr {
void OpenWebPage(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
}  // namespace rr
