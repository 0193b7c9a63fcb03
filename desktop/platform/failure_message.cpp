/*
 * Builds the failure box's text, shows the box, and writes the settings record and the camera
 * file, telling any failed write in that box. FailureText joins the three parts, ShowFailure shows
 * the joined text modally over its owner, and WriteSettingsFileOrTell writes the record first and
 * tries the camera file only after that has succeeded, stopping at the first failure.
 */
#include "desktop/platform/failure_message.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/platform/window_layout.h"

namespace rr {

QString FailureText(const QString& what, const QString& file, const QString& reason) {
    QString text = what;
    if (!file.isEmpty()) text += QStringLiteral("\n\n") + QDir::toNativeSeparators(file);
    // The reason gets a capital first letter and a closing full stop, so "permission denied" shows
    // as "Permission denied."; the emptiness test keeps r[0] in range.
    if (!reason.isEmpty()) {
        QString r = reason;
        r[0] = r[0].toUpper();
        text += QStringLiteral("\n") + r + QStringLiteral(".");
    }
    return text;
}

void ShowFailure(QWidget* owner, const QString& what, const QString& file, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProductTitle), FailureText(what, file, reason),
                    QMessageBox::Ok, owner);
    box.setObjectName(QLatin1String(kFailureBoxName));
    PlaceOverOwnerWhenShown(&box);
    box.exec();
}

bool WriteSettingsFileOrTell(const Settings& settings, QWidget* owner) {
    std::string error;
    // A failed record write returns at once, so the camera file is not touched after it.
    if (!WriteSettingsFile(settings, &error)) {
        ShowFailure(owner, QStringLiteral("The settings were not saved."),
                    QString::fromLocal8Bit(SettingsFilePath(settings)), QString::fromLocal8Bit(error));
        return false;
    }
    // The camera values beside the record (HV_ST.CAM): written when they say more than the
    // record, or when a file is there already (so that it never keeps values taken back).
    const std::string camera = CameraFilePathFor(SettingsFilePath(settings));
    // Neutral values with no file present mean there is nothing to write, and this counts as
    // success.
    if (settings.camera.Neutral() && !QFileInfo::exists(QString::fromLocal8Bit(camera))) return true;
    if (WriteCameraFile(settings.camera, camera, &error)) return true;
    ShowFailure(owner, QStringLiteral("The camera values were not saved."), QString::fromLocal8Bit(camera),
                QString::fromLocal8Bit(error));
    return false;
}

}  // namespace rr
