/*
 * Asks for a folder, repaints the views so the logo band is drawn as a save writes it, then runs
 * PublishPanorama under a RunningOperation that shows progress, can be cancelled and ends with its
 * verdict in the progress bar. A cancel returns quietly; any other failure names its subject and
 * reason in the failure box.
 */
#include "desktop/commands/publish_command.h"

#include <QFileInfo>

#include "core/publish/publish.h"
#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/running_operation.h"
#include "desktop/commands/save_commands.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

void PublishWebCommand(App& app) {
    // Nothing can be published before the views exist.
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
    PublishOptions options;
    // The folder path is passed in the local 8-bit encoding, while its last component goes to
    // PublishPanorama as UTF-8 through toStdString.
    options.folder = folder.toLocal8Bit().toStdString();
    PublishResult r;
    app.engine.busy = 1;
    {
        // Publishing runs on the program's thread and lets events run between its pieces.
        RunningOperation publishing(app, QStringLiteral(" Publishing"));
        r = PublishPanorama(app.engine.panorama, {}, QFileInfo(folder).fileName().toStdString(), options, publishing);
        if (r.status == PublishStatus::Cancelled)
            publishing.ConcludeCancelled(QStringLiteral("Publish"));
        else if (!r.Ok())
            publishing.Conclude(QStringLiteral(" Not published"), {128, 0, 0});
        else
            publishing.Conclude(QStringLiteral(" Published"));
    }
    // The operation's scope has ended by here, so its Cancel button is gone and input is no longer
    // taken before busy is lowered and any failure box shows.
    app.engine.busy = 0;
    // A cancel is told only by the bar's words, with no failure box and no sound.
    if (r.status == PublishStatus::Cancelled) return false;
    if (!r.Ok()) {
        ShowFailure(owner, QStringLiteral("The panorama was not published."), QString::fromLocal8Bit(r.subject),
                    QString::fromStdString(r.reason));
        return false;
    }
    PlaySound(app, "ok");
    return true;
}

}  // namespace rr
