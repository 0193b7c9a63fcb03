#include "platform/gui/shell_open.h"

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
    QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
}

}  // namespace rr

namespace rr {
void OpenWebPage(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
}  // namespace rr
