/*
 * Hands a web address to Qt's desktop services, discarding the result.
 */
#include "desktop/platform/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace rr {

void OpenWebPage(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace rr
