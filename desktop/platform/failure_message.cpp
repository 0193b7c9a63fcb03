#include "desktop/platform/failure_message.h"

#include <QDir>
#include <QMessageBox>

#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/platform/window_layout.h"

namespace rr {

QString FailureText(const QString& what, const QString& file, const QString& reason) {
    QString text = what;
    if (!file.isEmpty()) text += QStringLiteral("\n\n") + QDir::toNativeSeparators(file);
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
    if (WriteSettingsFile(settings, &error)) return true;
    ShowFailure(owner, QStringLiteral("The settings were not saved."),
                QString::fromLocal8Bit(SettingsFilePath(settings)), QString::fromLocal8Bit(error));
    return false;
}

}  // namespace rr
