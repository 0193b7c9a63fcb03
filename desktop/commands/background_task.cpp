/*
 * Runs a long step on a worker thread while a modal progress dialog and a local event loop keep
 * the GUI thread live. The worker reports through a Progress subclass that stores a permille value
 * and reads a shared cancel flag. A 40 ms timer on the GUI thread copies that value into the
 * dialog, turns a cancelled dialog into the flag, and quits the loop once the worker sets done.
 * Afterwards the worker is joined and any exception it threw is rethrown.
 */
#include "desktop/commands/background_task.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

namespace rr {

bool RunStepWithProgress(QWidget* owner, const QString& title, const QString& text, const char* objectName,
                         const std::function<void(Progress&)>& step) {
    // The three atomics are the only state both threads touch while the worker runs; thrown is
    // read only after the join.
    std::atomic<int> permille{0};
    std::atomic<bool> cancel{false}, done{false};
    std::exception_ptr thrown;

    QProgressDialog dialog(text, QStringLiteral("Cancel"), 0, 1000, owner);
    dialog.setObjectName(QLatin1String(objectName));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    // The Cancel button; a close of the dialog (its close box) says the same.
    const QMetaObject::Connection cancelled =
        QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancel = true; });

    // Heard on the worker thread: the fraction for the dialog's bar, the Cancel as the answer.
    class WorkerProgress : public Progress {
    public:
        WorkerProgress(std::atomic<int>& permille, const std::atomic<bool>& cancel)
            : permille_(permille), cancel_(cancel) {}
        bool Advance(double fraction) override {
            // Non-finite fractions are ignored; others are clamped and scaled, so 0.4567 gives
            // 457.
            if (std::isfinite(fraction)) permille_ = int(std::lround(1000.0 * std::clamp(fraction, 0.0, 1.0)));
            return !StopRequested();
        }
        bool StopRequested() const override { return cancel_.load(); }

    private:
        std::atomic<int>& permille_;
        const std::atomic<bool>& cancel_;
    } progress(permille, cancel);
    QEventLoop loop;
    std::thread worker([&] {
        try {
            step(progress);
        } catch (...) {
            thrown = std::current_exception();
        }
        done = true;
    });
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done) {
            loop.quit();
            return;
        }
        if (dialog.wasCanceled()) cancel = true;
        // Once cancel is set, the bar stays where it was.
        if (!cancel) dialog.setValue(permille.load());
    });
    poll.start();
    if (!done) loop.exec();
    poll.stop();
    worker.join();
    // Closing the dialog emits its cancel signal: the answer is taken before.
    const bool wasCancelled = cancel.load();
    QObject::disconnect(cancelled);
    dialog.close();
    if (thrown) std::rethrow_exception(thrown);
    return wasCancelled;
}

}  // namespace rr
