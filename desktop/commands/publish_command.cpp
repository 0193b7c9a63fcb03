#include "desktop/commands/publish_command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include "core/image/numerics.h"
#include "core/publish/publish.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/save_commands.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

void Label(App& app, const char* caption) {
    if (app.mainWindow) app.mainWindow->SetProgressLabel({0, 128, 0}, {255, 255, 255}, QString::fromLatin1(caption));
}

void ProgressWidth(App& app, double fraction) {
    if (app.mainWindow) app.mainWindow->SetProgressWidth(nint(112.0 * fraction));
}

// The publish's progress on its dialog and the progress label; the dialog's Cancel stops it.
class PublishProgress : public Progress {
public:
    PublishProgress(App& app, QProgressDialog& dialog) : app_(app), dialog_(dialog) {}
    bool Advance(double fraction) override {
        dialog_.setValue(nint(1000.0 * fraction));
        ProgressWidth(app_, fraction);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !StopRequested();
    }
    bool StopRequested() const override { return dialog_.wasCanceled(); }

private:
    App& app_;
    QProgressDialog& dialog_;
};

}  // namespace

void PublishWebCommand(App& app) {
    if (!app.engine.viewsExist) return;
    StopViewerMotion(app);
    QString folder;
    QWidget* owner = app.windows[kMainWindow].window;
    const QString initialDir = QString::fromLocal8Bit(FieldText(app.settings.live.saveDir));
    if (!FileDialog(owner, QStringLiteral("Publish for the web"), folder, initialDir,
                    {QStringLiteral("Web folders (*)")}, 2))
        return;
    if (folder.trimmed().isEmpty()) return;
    UpdateAllWindows(app);
    RepaintViews(app);  // the logo band, as a save writes it
    PublishWebTo(app, folder);
}

bool PublishWebTo(App& app, const QString& folder) {
    QWidget* owner = app.windows[kMainWindow].window;
    QProgressDialog dialog(QStringLiteral("Publishing %1").arg(QFileInfo(folder).fileName()), QStringLiteral("Cancel"),
                           0, 1000, owner);
    dialog.setObjectName(QLatin1String(kPublishProgressName));
    dialog.setWindowTitle(QStringLiteral("Publish for the web"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    Label(app, " Publishing");

    PublishProgress progress(app, dialog);
    PublishOptions options;
    options.folder = folder.toLocal8Bit().toStdString();
    app.engine.busy = 1;
    const PublishResult r =
        PublishPanorama(app.engine.panorama, {}, QFileInfo(folder).fileName().toStdString(), options, progress);
    app.engine.busy = 0;
    dialog.close();
    ProgressWidth(app, 0.0);
    if (r.status == PublishStatus::Cancelled) {
        Label(app, " Publish cancelled");
        return false;
    }
    if (!r.Ok()) {
        Label(app, " Not published");
        ShowFailure(owner, QStringLiteral("The panorama was not published."), QString::fromLocal8Bit(r.subject),
                    QString::fromStdString(r.reason));
        return false;
    }
    PlaySound(app, "ok");
    Label(app, " Published");
    return true;
}

}  // namespace rr
