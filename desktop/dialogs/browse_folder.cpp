/*
 * Lets dialogs pick a folder. The starting folder loses its trailing separators and is cut to 255
 * characters, and a chosen folder comes back ending in exactly one separator.
 */
#include "desktop/dialogs/browse_folder.h"

#include <QFileDialog>

#include "core/formats/file_names.h"

namespace rr {

// Goes through std::string, so Qt text follows the core helper's separator rules.
QString WithOneTrailingSeparator(const QString& dir) {
    return QString::fromStdString(WithOneTrailingSeparator(dir.toStdString()));
}

QString BrowseFolder(QWidget* owner, const QString& startDir) {
    QString start = startDir;
    while (start.size() > 1 && (start.endsWith('/') || start.endsWith('\\'))) start.chop(1);
    start.truncate(255);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QStringLiteral("Select DIR"), start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return QString();
    return WithOneTrailingSeparator(chosen);
}

}  // namespace rr
