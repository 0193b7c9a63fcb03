/*
 * Runs the automatic camera alignment for the open set and reports its outcome. AutoAlignCommand
 * gathers the set's decoded pictures, square frame and settings into an AlignInput, looks up a
 * lens start for picture 1, marks the engine busy and runs FindCameraAlignment through a
 * RunningOperation, where a cancel ends the command. Otherwise the found camera values and
 * distances go to ApplyCameraStep only when the search ran, improved and is not doubtful, and
 * AlignmentNotice turns the outcome into the text of the notice box.
 */
#include "desktop/commands/auto_align_command.h"

#include <QString>

#include "core/align/align.h"
#include "core/align/lens_database.h"
#include "desktop/app.h"
#include "desktop/commands/camera_step.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/running_operation.h"
#include "desktop/platform/notice_box.h"
#include "desktop/windows/main_window.h"

namespace rr {

namespace {

// Shows the caption on the main window's progress label in green and white; nothing happens when
// there is no main window.
void Label(App& app, const char* caption) {
    if (app.mainWindow) app.mainWindow->SetProgressLabel({0, 128, 0}, {255, 255, 255}, QString::fromLatin1(caption));
}

// Two decimals, then a percent sign: 12.3456 gives "12.35 %".
QString Percent(double v) { return QString::number(v, 'f', 2) + QStringLiteral(" %"); }

}  // namespace

// A cancelled search is checked before one that never ran, whose doubt text is then the reason
// given. Past those, the mismatch line is written whatever happened, while the brightness, turn
// and lens lines come only when the result was applied.
QString AlignmentNotice(const AlignOutcome& r, bool applied, const std::string& lensFromDatabase) {
    if (r.cancelled) return QStringLiteral("Auto align was cancelled: nothing changed.");
    if (!r.ran)
        return QStringLiteral("Auto align could not search: %1.\nNothing changed.")
            .arg(QString::fromStdString(r.doubt));
    QStringList lines;
    if (applied) {
        lines << QStringLiteral("The shots were aligned: the overlaps match better.");
    } else if (r.doubtful) {
        lines << QStringLiteral("The result is doubtful (%1): nothing changed.").arg(QString::fromStdString(r.doubt));
    } else {
        lines << QStringLiteral("The overlaps did not match better: nothing changed.");
    }
    if (!lensFromDatabase.empty())
        lines << QStringLiteral("Lens from the database: %1").arg(QString::fromStdString(lensFromDatabase));
    lines << QStringLiteral("Overlap mismatch %1 \u2192 %2").arg(Percent(r.mismatchBefore), Percent(r.mismatchAfter));
    if (applied) {
        lines
            << QStringLiteral("Brightness difference %1 \u2192 %2").arg(Percent(r.levelBefore), Percent(r.levelAfter));
        lines << QStringLiteral("The whole panorama turned by %1\u00b0").arg(r.turnDegrees, 0, 'f', 3);
        const CameraValues& a = r.start.camera;
        const CameraValues& b = r.found.camera;
        QString lens = QStringLiteral("Lens %1").arg(QLatin1String(LensProjectionName(b.projection)));
        // The start's projection is named as well only when the search changed it.
        if (a.projection != b.projection)
            lens += QStringLiteral(" (was %1)").arg(QLatin1String(LensProjectionName(a.projection)));
        lens += QStringLiteral(", distances %1 / %2")
                    .arg(double(r.found.live.distanceHorz), 0, 'f', 3)
                    .arg(double(r.found.live.distanceVert), 0, 'f', 3);
        lines << lens;
    }
    // The few-samples warning is added whether or not the result was applied.
    if (r.fewSamples)
        lines << QStringLiteral("Warning: the overlaps hold few comparable pixels; the match says little.");
    return lines.join(QLatin1Char('\n'));
}

void AutoAlignCommand(App& app) {
    // Without a possible camera step the command has no effect; a deferred recompile runs before
    // the input is gathered.
    if (!CameraStepPossible(app)) return;
    RunDeferredRecompile(app);
    Engine& e = app.engine;
    AlignInput in;
    // The input holds pointers into app.setPictures, not the pictures themselves.
    for (int k = 0; k < 3; ++k) in.pictures[size_t(k)] = &app.setPictures[size_t(k)].image;
    in.frame = app.setFrame;
    in.settings = app.settings;
    // Without camera values of the user's, the lens picture 1 names gives the start.
    const PixelImage& first = app.setPictures[0].image;
    const LensStart lens =
        StartFromLensDatabase(app.setFileNames[0], first.width, first.height, app.setFrame.N, in.settings);
    AlignOutcome r;
    QWidget* owner = app.windows[kMainWindow].window;
    // Busy is raised and the cursor synced before the search; both the cancel path and the normal
    // path lower it again.
    e.busy = 1;
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    {
        RunningOperation search(app, QStringLiteral(" Aligning"));
        search.RunOnWorker([&](Progress& progress) { r = FindCameraAlignment(in, progress); });
        // A stop that was asked for counts as a cancel even when the search returned normally:
        // nothing is applied and no notice box is shown.
        if (r.cancelled || search.StopRequested()) {
            // Nothing was applied: the set is as it was; the bar says so, no box.
            search.ConcludeCancelled(QStringLiteral("Align"));
            e.busy = 0;
            if (app.mainWindow) app.mainWindow->SyncBusyCursor();
            return;
        }
    }
    // The RunningOperation's scope has closed, so the operation is gone before busy is lowered.
    e.busy = 0;
    // Only a better match is kept: a fit that did not lower the mismatch or a doubtful one
    // leaves the panorama as it was.
    const bool apply = r.ran && r.improved && !r.doubtful;
    if (apply) ApplyCameraStep(app, r.found.camera, r.found.live.distanceHorz, r.found.live.distanceVert);
    Label(app, apply ? " Aligned" : " Align: nothing changed");
    if (app.mainWindow) app.mainWindow->SyncBusyCursor();
    // The lens name reaches the notice only when the database start was used; the empty string
    // leaves that line out.
    ShowNotice(owner, QStringLiteral("Auto align"), AlignmentNotice(r, apply, lens.used ? lens.name : std::string()));
}

}  // namespace rr
